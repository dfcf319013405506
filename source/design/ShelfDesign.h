#pragma once

#include "Biquad.h"

#include <optional>

/** Internals of the shelf designs ("Low Shelf" and "High Shelf" at every slope), open to the tests so
    each candidate can be checked on its own. */
namespace corvo::design::detail
{

/** Designs a shelf of order cutSlopeOrder (slopeIndex) into the first sections of `out` and returns the
    count. A second-order shelf is one section chosen among the magnitude-matched candidates below; every
    other order, and the second order when no candidate succeeds, uses the general design. */
int designShelf (SectionCascade& out, bool isHighShelf, double frequency, double gainDb, double q, int slopeIndex,
                 double sampleRate);

/** The general shelf of any order: a first-order section for odd orders, then pairs whose zeros and
    poles are Butterworth-like roots at radii G^(1/2N) and G^(-1/2N) mapped by z = exp (s T) (matched-z),
    the first pair's damping set by q. Always stable. Returns the count. */
int designGeneralShelf (SectionCascade& out, bool isHighShelf, int order, double w, double gainDb, double qc);

/** The analogue second-order shelf that the one-section candidates match, with its squared magnitude
    M(x) = A^4 ((1/A - x^2)^2 + 4 zeta^2 x^2 / A) / ((A - x^2)^2 + 4 zeta^2 A x^2), x = f / fc, running
    from 1 at 0 Hz to A^4 at the top. Every candidate is built as the high shelf of M; a low shelf uses
    A = 10^(-g/40) and has its numerator lifted by G afterwards. */
struct SecondOrderShelf
{
    bool isHighShelf = true;
    double fc = 1000.0;
    double sampleRate = 48000.0;
    double w = 0.0;
    double gainDb = 0.0;
    double qc = 1.0;
    double A = 1.0;
    double zeta = 0.7071067811865476;
    double y = 0.0; ///< 4 zeta^2 - 2: its sign says whether the shape over- and undershoots.

    double magnitudeSquared (double x) const;
};

SecondOrderShelf makeSecondOrderShelf (bool isHighShelf, double fc, double gainDb, double qc, double sampleRate);

/** Frequencies (as x = f / fc) of the overshoot and undershoot of a peaked shelf, smaller first. */
struct ShelfExtremes
{
    double xa = 0.0;
    double xb = 0.0;
};

/** The extremes of M, or nothing when the shape is monotonic (zeta >= 0.7071, that is q <= 1). */
std::optional<ShelfExtremes> findShelfExtremes (const SecondOrderShelf& shelf);

/** K4: matches M and a zero slope at both extremes. */
std::optional<BiquadSection> shelfCandidateK4 (const SecondOrderShelf& shelf, const ShelfExtremes& extremes);

/** E3: matches M at Nyquist exactly, M and a zero slope at the lower extreme and the curvature at 0 Hz. */
std::optional<BiquadSection> shelfCandidateE3 (const SecondOrderShelf& shelf, const ShelfExtremes& extremes);

/** MZ: the matched-z shelf, zeros and poles at the analogue radii 10^(-g/80) and 10^(g/80) times fc. */
std::optional<BiquadSection> shelfCandidateMZ (const SecondOrderShelf& shelf);

/** PT: a three-point match at (1 - 2^-q) fc, fc and Nyquist with the analogue curvature at 0 Hz. */
std::optional<BiquadSection> shelfCandidatePT (const SecondOrderShelf& shelf);

/** The one-section second-order shelf: the peaked candidates K4 and E3 (blended towards E3 as the upper
    extreme nears Nyquist), else MZ and PT (blended towards MZ for high q where MZ's poles fit below
    Nyquist). Nothing when every candidate fails. */
std::optional<BiquadSection> designSecondOrderShelf (const SecondOrderShelf& shelf);

/** a + t (b - a), coefficient by coefficient. */
BiquadSection blendSections (const BiquadSection& a, const BiquadSection& b, double t);

} // namespace corvo::design::detail
