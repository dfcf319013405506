#include "CutDesign.h"
#include "MathConstants.h"

#include "BandTypes.h"
#include "PhiForm.h"

#include <algorithm>
#include <cmath>

namespace corvo::design::detail
{

namespace
{
    // The odd section's fixed numerators, NL(z) = 1 + 0.75819986 z^-1 + 0.060735929158960006 z^-2 and
    // NH(z) = 1 - 0.41428907 z^-1 - 0.58571093 z^-2 = (1 - z^-1)(1 + 0.58571093 z^-1), fitted so that the
    // power-complementary pair follows a first-order response closely up to Nyquist. Their phi forms:
    constexpr double lowP0 = 1.81893578915896 * 1.81893578915896;
    constexpr double lowP1 = 0.3025360691589599 * 0.3025360691589599;
    constexpr double lowP2 = -0.24294371663584002;
    constexpr double highP1 = 0.8285781400000002 * 0.8285781400000002;
    constexpr double highP2 = 2.34284372;

    constexpr double lowB1 = 0.75819986;
    constexpr double lowB2 = 0.060735929158960006;
    constexpr double highB1 = -0.41428907;
    constexpr double highB2 = -0.58571093;

    /** Bilinear first-order lowpass, used only if the odd section's factorisation ever failed. */
    BiquadSection bilinearFirstOrderLowpass (double w)
    {
        const double m = std::tan (0.5 * w);
        BiquadSection s;
        s.b0 = m / (1.0 + m);
        s.b1 = s.b0;
        s.a1 = (m - 1.0) / (m + 1.0);
        return s;
    }
} // namespace

double cutPairQuality (int order, int pairIndex, double qc)
{
    double quality = 1.0 / (2.0 * std::sin ((2 * pairIndex + 1) * pi / (2.0 * order)));
    if (pairIndex == 0)
        quality *= qc;

    return std::min (quality, maxCutPairQuality);
}

BiquadSection oddCutSection (bool isLowCut, double w)
{
    const double s = std::sin (0.5 * w) * std::sin (0.5 * w);
    const double s4 = 4.0 * s * (1.0 - s);

    // C^2 = |NL|^2 / |NH|^2 at fc; then |D|^2 = |NL|^2 + C^2 |NH|^2 makes both -3.01 dB at fc and their
    // powers add to one everywhere.
    const double C2 = ((1.0 - s) * lowP0 + s * lowP1 + s4 * lowP2) / (s * highP1 + s4 * highP2);
    const auto D = factorPhiForm (lowP0, lowP1 + C2 * highP1, C2 * highP2 + lowP2);

    // The factorisation cannot fail for fc inside [20 Hz, 0.49 fs]; the bilinear first-order shapes
    // keep the design total should it ever meet a degenerate input.
    if (! D.has_value())
        return isLowCut ? bilinearFirstOrderHighpass (w) : bilinearFirstOrderLowpass (w);

    const Quadratic numerator = isLowCut
                                    ? Quadratic { std::sqrt (C2), std::sqrt (C2) * highB1, std::sqrt (C2) * highB2 }
                                    : Quadratic { 1.0, lowB1, lowB2 };
    return normalisedSection (numerator, *D);
}

BiquadSection bilinearFirstOrderHighpass (double w)
{
    const double m = std::tan (0.5 * w);
    BiquadSection s;
    s.b0 = 1.0 / (1.0 + m);
    s.b1 = -1.0 / (1.0 + m);
    s.b2 = 0.0;
    s.a1 = (m - 1.0) / (m + 1.0);
    s.a2 = 0.0;
    return s;
}

int designCut (SectionCascade& out, bool isLowCut, double frequency, double q, int slopeIndex, double sampleRate)
{
    const int order = cutSlopeOrder (slopeIndex);
    const double qc = std::clamp (q, minDesignQ, maxDesignQ);
    const double w = 2.0 * pi * clampDesignFrequency (frequency, sampleRate) / sampleRate;

    int count = 0;
    if (order % 2 == 1)
        copyCoefficients (oddCutSection (isLowCut, w), out.sections[(size_t) count++]);

    for (int k = 0; k < order / 2; ++k)
    {
        const double quality = cutPairQuality (order, k, qc);
        copyCoefficients (isLowCut ? highpassPair (w, quality) : lowpassPair (w, quality),
                          out.sections[(size_t) count++]);
    }

    return count;
}

} // namespace corvo::design::detail
