/*
 * Designs a band's second-order sections into a cascade, writing only coefficients. designBand
 * rejects unknown type codes, then designUncountedBand dispatches by type and returns how many
 * sections it filled, which designBand stores as out.count. Bells choose between one matched peak
 * and a steep bell by slope order. Shelves, cuts, flat tilt, tilt and the composite shapes are
 * delegated to their own designers. Notch, allpass and band pass fill one section each.
 */
#include "BandDesign.h"
#include "MathConstants.h"

#include "CompositeBands.h"
#include "CutDesign.h"
#include "FlatTilt.h"
#include "ShelfDesign.h"
#include "SteepBell.h"

#include <algorithm>
#include <cmath>

namespace corvo::design
{

namespace
{
    /** The band's q is the analogue bell's q at 1 / sqrt 2 of the section's quality. */
    constexpr double bellQScale = 0.7071067811865476;

    /** A cut is the inverse of a boost with 4 % more Q, which matches the width a listener expects of a
        cut with the same q. */
    constexpr double cutQBoost = 1.04;

    // The same band pass Q ceiling that the analogue reference uses.
    constexpr double maxBandPassQ = 80.0;

    BiquadSection singleBell (double f, double g, double q, double fs)
    {
        BiquadSection section;
        // A boost (or 0 dB) is one matched peak at q / sqrt 2.
        if (g >= 0.0)
        {
            designBiquad (BiquadType::peak, f, g, bellQScale * q, fs, section);
            return section;
        }

        BiquadSection boost;
        // A cut designs the boost of |g| at 4 % more Q and inverts it. For q = 1 that section's Q
        // is 0.7071 * 1.04, about 0.735.
        designBiquad (BiquadType::peak, f, -g, bellQScale * cutQBoost * q, fs, boost);
        return inverseSection (boost);
    }

    /** Second-order allpass (Audio EQ Cookbook) at angle w. */
    BiquadSection allpass (double w, double q)
    {
        // Q is floored at minDesignQ. The numerator is the denominator's coefficients reversed,
        // which gives unity magnitude at every frequency.
        const double alpha = std::sin (w) / (2.0 * std::max (q, minDesignQ));
        BiquadSection section;
        section.b0 = (1.0 - alpha) / (1.0 + alpha);
        section.b1 = -2.0 * std::cos (w) / (1.0 + alpha);
        section.b2 = 1.0;
        section.a1 = section.b1;
        section.a2 = section.b0;
        return section;
    }

    /** Constant-peak band pass (Audio EQ Cookbook, 0 dB at the centre) at angle w. */
    BiquadSection bandPass (double w, double q)
    {
        // The scaled Q is clamped to [0.1, 80]: q = 200 gives 141, which is clamped to 80.
        const double alpha = std::sin (w) / (2.0 * std::clamp (bellQScale * q, minDesignQ, maxBandPassQ));
        BiquadSection section;
        // b1 = 0 and b2 = -b0 put zeros at z = 1 and z = -1, so 0 Hz and Nyquist are nulled.
        section.b0 = alpha / (1.0 + alpha);
        section.b1 = 0.0;
        section.b2 = -alpha / (1.0 + alpha);
        section.a1 = -2.0 * std::cos (w) / (1.0 + alpha);
        section.a2 = (1.0 - alpha) / (1.0 + alpha);
        return section;
    }

    int designUncountedBand (SectionCascade& out, double f, double g, double q, int type, int slopeIndex, double fs)
    {
        // The angle uses the clamped frequency; only the allpass and band pass cases read it.
        const double w = 2.0 * pi * clampDesignFrequency (f, fs) / fs;

        switch (type)
        {
            case BandType::bell:
            {
                // Slope codes 0 and 3 give order 2 and a single section; higher orders build a
                // steep bell that returns its own section count.
                const int order = bellSlopeOrder (slopeIndex);
                if (order > 2)
                    return detail::designSteepBell (out, f, g, q, order, fs);

                copyCoefficients (singleBell (f, g, q, fs), out.sections[0]);
                return 1;
            }

            case BandType::lowShelf:
            case BandType::highShelf:
                return detail::designShelf (out, type == BandType::highShelf, f, g, q, slopeIndex, fs);

            case BandType::lowCut:
            case BandType::highCut:
                return detail::designCut (out, type == BandType::lowCut, f, q, slopeIndex, fs);

            case BandType::notch:
                // The gain is passed through, but designBiquad's notch does not use it.
                designBiquad (BiquadType::notch, f, g, q, fs, out.sections[0]);
                return 1;

            case BandType::allpass:
                copyCoefficients (allpass (w, q), out.sections[0]);
                return 1;

            case BandType::flatTilt:
                // Flat tilt ignores both q and the slope.
                return designFlatTilt (out, f, g, fs);

            case BandType::bandPass:
                copyCoefficients (bandPass (w, q), out.sections[0]);
                return 1;

            default:
                // Tilt and the composite shapes (codes 6, 7, 8 and 10 to 18).
                return detail::designCompositeBand (out, type, f, g, q, fs);
        }
    }
} // namespace

int designBand (SectionCascade& out, double frequency, double gainDb, double q, int type, int slopeIndex,
                double sampleRate)
{
    // Returning before any write leaves every section and out.count unchanged.
    if (type < 0 || type >= BandType::count)
        return 0;

    const int count = designUncountedBand (out, frequency, gainDb, q, type, slopeIndex, sampleRate);
    // Sections beyond count keep whatever coefficients they held before.
    out.count = count;
    return count;
}

} // namespace corvo::design
