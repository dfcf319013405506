#pragma once

#include <array>
#include <complex>

namespace corvo::design
{

/** The analogue reference, with its slope, of the band types the slope applies to (0 to 4), at evalHz
    with s = j evalHz / bandFrequency. It is the s-domain form of what designBand builds:

    - Bell: the second-order analogue bell with quality q / sqrt 2 (the slope is not used).
    - Low/High Cut: an order-N Butterworth cut (N = cutSlopeOrder) whose first pair's quality is scaled
      by q and capped at 28.28, with a first-order factor for odd N.
    - Low/High Shelf: the order-N shelf with zeros and poles at radii G^(1/2N) and G^(-1/2N), its first
      pair's damping set by q (q^0.47 at N = 2, q^0.46875 otherwise).
    - Any other type: 1.

    The FIR worker samples it as the target of the linear-phase modes and the correction of natural
    phase. */
std::complex<double> slopedAnalogueResponse (int type, double bandFrequency, double gainDb, double q, int slopeIndex,
                                             double evalHz);

/** One band of slopedAnalogueResponse with the constants that do not depend on the evaluation
    frequency (gain roots, pair qualities, order) worked out at construction, for callers that evaluate
    a band at many frequencies (the FIR designer samples every band at tens of thousands of bins). Each
    evaluation forms the numerator and denominator products and divides once. */
class SlopedAnalogueShape
{
public:
    SlopedAnalogueShape() = default;
    SlopedAnalogueShape (int type, double bandFrequency, double gainDb, double q, int slopeIndex);

    /** The response at evalHz; what slopedAnalogueResponse gives, to rounding. */
    std::complex<double> at (double evalHz) const;

private:
    static constexpr int maxPairs = 8; ///< the steepest slope's order, 16, in second-order pairs

    int type = -1;
    int order = 0;
    double bandFrequency = 1000.0;
    double upper = 1.0, lower = 1.0; ///< bell: sqrt G / qb and 1 / (sqrt G qb); shelf: a and b
    double gain = 1.0; ///< shelf: G
    std::array<double, maxPairs> pairQuality {}; ///< cut: Qi; shelf: Wi
};

} // namespace corvo::design
