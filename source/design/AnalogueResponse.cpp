/*
 * Computes the complex analogue (s-domain) reference response of a band at one evaluation
 * frequency, without keeping any state. analogueBandResponse answers bells, shelves, cuts, notch
 * and allpass directly from the ratio evalHz / frequency. It builds tilt and flat tilt as products
 * of shelves and uses a bilinear-warped ratio for band pass. Every other code goes to
 * compositeResponse, which multiplies bells and shelves whose frequencies pass through
 * clampDesignFrequency and whose bell Q passes through clampQ.
 */
#include "AnalogueResponse.h"
#include "MathConstants.h"

#include "BandTypes.h"
#include "Biquad.h"
#include "CompositeBands.h"
#include "FlatTilt.h"

#include <algorithm>
#include <cmath>

namespace corvo::design
{

namespace
{
    using Complex = std::complex<double>;

    // The Butterworth damping term of both shelf quadratics.
    constexpr double sqrt2 = 1.4142135623730951;
    // Equal to 1/sqrt 2, so band pass uses the same scaled Q as the digital band pass section.
    constexpr double bandPassQScale = 0.7071067811865476;
    // Upper Q clamp for band pass, the same value as the digital design's, so both stay sharp up
    // to the same Q.
    constexpr double maxBandPassQ = 80.0;

    double gainOf (double gainDb)
    {
        // Converts dB to linear amplitude: 6 dB gives about 1.995, and -20 dB gives 0.1.
        return std::pow (10.0, gainDb / 20.0);
    }

    double clampQ (double q)
    {
        // Keeps a composite bell's Q inside the section bounds: 100 becomes 40, and 0.05 becomes
        // 0.1.
        return std::clamp (q, minDesignQ, maxDesignQ);
    }

    /** A composite part at a frequency placed like designSectionAt places it. */
    double partRatio (double evalHz, double partFrequency, double sampleRate)
    {
        // The part frequency is clamped before the ratio is taken: a 10 Hz part becomes 20 Hz, so
        // at evalHz 40 the ratio is 2, not 4.
        return evalHz / clampDesignFrequency (partFrequency, sampleRate);
    }

    Complex compositeResponse (double fs, int type, double f, double g, double q, double evalHz)
    {
        using namespace detail;
        // Bell parts get their Q clamped, and shelf parts take no Q; both evaluate at the clamped
        // part frequency.
        const auto bellAt = [&] (double partF, double partG, double partQ)
        { return analogueBellResponse (partG, clampQ (partQ), partRatio (evalHz, partF, fs)); };
        const auto shelfAt = [&] (bool high, double partF, double partG)
        { return analogueShelfResponse (high, partG, partRatio (evalHz, partF, fs)); };

        switch (type)
        {
            case BandType::sword:
                // Two bells at the same frequency: a narrow one with the full gain and a wide one
                // with a share of it.
                return bellAt (f, g, swordNarrowQScale * q) * bellAt (f, swordWideShare * g, swordWideQScale * q);
            case BandType::flatTop:
            {
                // h sets how far the two shelves sit on either side of f, as a function of q.
                const double h = flatTopHalfWidthRatio (q);
                // Rising at f/h by g and falling at f*h by g: both ends return to 0 dB, and the
                // plateau lies between them.
                return shelfAt (true, f / h, g) * shelfAt (true, f * h, -g);
            }
            case BandType::passiveLo:
                // Only boosts reach the shelf (a negative g gives 0 dB). Here q sets the dip depth
                // in dB, clamped to [0, passiveLoMaxDipDb].
                return shelfAt (false, f, std::max (g, 0.0)) *
                       bellAt (passiveLoDipRatio * f, -std::clamp (q, 0.0, passiveLoMaxDipDb), passiveLoDipQ);
            case BandType::passiveHiBoost:
                // Boost only, with q clamped into the passive high range before clampQ applies.
                return bellAt (f, std::max (g, 0.0), std::clamp (q, passiveHiMinQ, passiveHiMaxQ));
            case BandType::passiveHiCut:
                // Cut only: a positive g gives a flat 0 dB shelf.
                return shelfAt (true, f, std::min (g, 0.0));
            case BandType::punchBell:
                // Q widens with level: each dB of |g| adds punchBellQPerDb to the multiplier of q.
                return bellAt (f, g, q * (1.0 + std::abs (g) * punchBellQPerDb));
            case BandType::punchLowShelf:
                // The dip bell takes a fixed share of the same gain, placed at a fixed ratio of f.
                return shelfAt (false, f, g) * bellAt (punchLowDipRatio * f, punchDipShare * g, punchDipQ);
            case BandType::punchHighShelf:
                return shelfAt (true, f, g) * bellAt (punchHighDipRatio * f, punchDipShare * g, punchDipQ);
            case BandType::britHighpass:
            {
                // Gain and q are unused; the ratio uses the clamped frequency.
                const Complex s (0.0, partRatio (evalHz, f, fs));
                // A first-order highpass times a second-order highpass with fixed Q, giving a
                // third-order cut.
                return s / (s + 1.0) * (s * s / (s * s + s / britHighpassQ + 1.0));
            }
            case BandType::britLowShelf:
                // Two low shelves each carry half the gain in dB, so together they give the full g
                // at 0 Hz.
                return shelfAt (false, britShelfLowRatio * f, g / 2.0) *
                       shelfAt (false, britShelfHighRatio * f, g / 2.0);
            case BandType::britBell:
                return bellAt (f, g, britBellQScale * q);
            default:
                // Also reached by codes outside 0 to 20, so those give unity.
                return 1.0;
        }
    }
} // namespace

Complex analogueBellResponse (double gainDb, double q, double x)
{
    const Complex s (0.0, x);
    // At x = 1 the s^2 and 1 terms cancel, leaving (rootG / q) / (1 / (q rootG)) = G. For example,
    // 6 dB gives exactly 1.995 there.
    const double rootG = std::sqrt (gainOf (gainDb));
    return (s * s + s * rootG / q + 1.0) / (s * s + s / (q * rootG) + 1.0);
}

Complex analogueShelfResponse (bool isHighShelf, double gainDb, double x)
{
    const Complex s (0.0, x);
    const double G = gainOf (gainDb);

    if (isHighShelf)
    {
        // As x goes to infinity the ratio tends to A^4 = G, and at 0 it is 1. At x = 1 the
        // magnitude is A^2, half the gain in dB.
        const double A = std::pow (G, 0.25);
        return (A * A * s * s + sqrt2 * A * s + 1.0) / (s * s / (A * A) + sqrt2 * s / A + 1.0);
    }

    // c = G^(-1/4), so the response is G at 0 Hz and G * c^4 = 1 far above.
    const double c = std::pow (G, -0.25);
    return G * (c * c * s * s + sqrt2 * c * s + 1.0) / (s * s / (c * c) + sqrt2 * s / c + 1.0);
}

Complex analogueBandResponse (double sampleRate, int type, double frequency, double gainDb, double q, double evalHz)
{
    // The unclamped band frequency, unlike the composite parts.
    const double x = evalHz / frequency;
    const Complex s (0.0, x);

    switch (type)
    {
        case BandType::bell:
            return analogueBellResponse (gainDb, q, x);
        case BandType::lowShelf:
        case BandType::highShelf:
            return analogueShelfResponse (type == BandType::highShelf, gainDb, x);
        case BandType::lowCut:
            // At x = 1 this gives j q, so |H| = q at the corner, as with the matched highpass.
            return s * s / (s * s + s / q + 1.0);
        case BandType::highCut:
            // At x = 1 this gives -j q, so |H| = q.
            return 1.0 / (s * s + s / q + 1.0);
        case BandType::notch:
            // The numerator vanishes at x = 1, so the notch is infinitely deep at the band
            // frequency.
            return (s * s + 1.0) / (s * s + s / q + 1.0);
        case BandType::allpass:
            // The numerator is the conjugate of the denominator on the j axis, so the magnitude is
            // always 1.
            return (s * s - s / q + 1.0) / (s * s + s / q + 1.0);
        case BandType::tilt:
            // The low shelf gives -g/2 at 0 Hz and the high shelf gives +g/2 far above, a total
            // span of g dB.
            return analogueShelfResponse (true, gainDb / 2.0, x) * analogueShelfResponse (false, -gainDb / 2.0, x);
        case BandType::flatTilt:
        {
            // Starts from a floor gain, then multiplies in each tabulated high shelf at its own
            // gain share and frequency.
            Complex h = gainOf (-flatTiltFloorShare * gainDb);
            for (int i = 0; i < (int) flatTiltShelves.size(); ++i)
                h *= analogueShelfResponse (true, gainDb * flatTiltShelves[(size_t) i].gainShare,
                                            evalHz / flatTiltShelfFrequency (i, frequency, sampleRate));
            return h;
        }
        case BandType::bandPass:
        {
            // With tan warping, evalHz = frequency gives xw = 1, and the result is jx / jx = 1, or
            // 0 dB at the centre.
            const double xw = std::tan (pi * evalHz / sampleRate) / std::tan (pi * frequency / sampleRate);
            const double qe = std::clamp (bandPassQScale * q, minDesignQ, maxBandPassQ);
            const Complex jx (0.0, xw / qe);
            return jx / (1.0 - xw * xw + jx);
        }
        default:
            // Tilt is handled above, so this covers the composite shapes and any unknown code.
            return compositeResponse (sampleRate, type, frequency, gainDb, q, evalHz);
    }
}

} // namespace corvo::design
