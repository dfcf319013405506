/*
 * Builds each composite band shape as a cascade of one or two biquad sections written into the
 * front of out.sections, and returns how many were written so the caller knows how many to run.
 * Unknown types return 0 and leave out untouched. Most sections go through designSectionAt. Tilt
 * instead calls designBiquad directly, and britHighpass copies a bilinear first-order highpass
 * into the second slot.
 */
#include "CompositeBands.h"
#include "MathConstants.h"

#include "BandTypes.h"
#include "CutDesign.h"

#include <algorithm>
#include <cmath>

namespace corvo::design::detail
{

namespace
{
    constexpr double flatTopMinOctaves = 0.5;
    constexpr double flatTopMaxOctaves = 6.0;
    constexpr double flatTopWidthFactor = 1.41421356;

    /** Shelves ignore Q; the clamp in designSectionAt needs some value. */
    constexpr double unusedQ = 0.7071067811865476;
} // namespace

// Width in octaves is sqrt 2 / q, clamped to [0.5, 6]. For q = 1, that is 1.414 octaves, so h =
// 2^0.707 ≈ 1.633. For q = 0.1, the clamp gives 6 octaves and h = 8.
double flatTopHalfWidthRatio (double q)
{
    const double octaves = std::clamp (flatTopWidthFactor / q, flatTopMinOctaves, flatTopMaxOctaves);
    return std::pow (2.0, octaves / 2.0);
}

int designCompositeBand (SectionCascade& out, int type, double frequency, double gainDb, double q, double sampleRate)
{
    const double f = frequency;
    const double g = gainDb;
    const double fs = sampleRate;

    switch (type)
    {
        // Shelves of -g/2 and +g/2 at the same frequency put the bottom at -g/2 and the top at
        // +g/2. Q is passed unclamped here.
        case BandType::tilt:
            designBiquad (BiquadType::lowShelf, f, -g / 2.0, q, fs, out.sections[0]);
            designBiquad (BiquadType::highShelf, f, g / 2.0, q, fs, out.sections[1]);
            return 2;

        case BandType::sword:
            designSectionAt (out, 0, BiquadType::peak, f, g, swordNarrowQScale * q, fs);
            designSectionAt (out, 1, BiquadType::peak, f, swordWideShare * g, swordWideQScale * q, fs);
            return 2;

        case BandType::flatTop:
        {
            // A +g shelf at f/h and a -g shelf at f*h cancel above f*h. That leaves a plateau of g
            // between the two edges.
            const double h = flatTopHalfWidthRatio (q);
            designSectionAt (out, 0, BiquadType::highShelf, f / h, g, unusedQ, fs);
            designSectionAt (out, 1, BiquadType::highShelf, f * h, -g, unusedQ, fs);
            return 2;
        }

        case BandType::passiveLo:
            designSectionAt (out, 0, BiquadType::lowShelf, f, std::max (g, 0.0), unusedQ, fs);
            // Here q is reused as the dip depth in dB, clamped to [0, 10]. For example, q = 12
            // gives a -10 dB dip at 2.8 f. The shelf gain is kept non-negative.
            designSectionAt (out, 1, BiquadType::peak, passiveLoDipRatio * f, -std::clamp (q, 0.0, passiveLoMaxDipDb),
                             passiveLoDipQ, fs);
            return 2;

        case BandType::passiveHiBoost:
            designSectionAt (out, 0, BiquadType::peak, f, std::max (g, 0.0),
                             std::clamp (q, passiveHiMinQ, passiveHiMaxQ), fs);
            return 1;

        case BandType::passiveHiCut:
            designSectionAt (out, 0, BiquadType::highShelf, f, std::min (g, 0.0), unusedQ, fs);
            return 1;

        case BandType::punchBell:
            // Q rises with gain. For example, g = ±9 dB doubles q.
            designSectionAt (out, 0, BiquadType::peak, f, g, q * (1.0 + std::abs (g) * punchBellQPerDb), fs);
            return 1;

        case BandType::punchLowShelf:
            designSectionAt (out, 0, BiquadType::lowShelf, f, g, unusedQ, fs);
            // The dip share is negative, so the dip opposes the shelf. For example, g = 10 dB adds
            // a -1.8 dB peak at 1.35 f.
            designSectionAt (out, 1, BiquadType::peak, punchLowDipRatio * f, punchDipShare * g, punchDipQ, fs);
            return 2;

        case BandType::punchHighShelf:
            designSectionAt (out, 0, BiquadType::highShelf, f, g, unusedQ, fs);
            designSectionAt (out, 1, BiquadType::peak, punchHighDipRatio * f, punchDipShare * g, punchDipQ, fs);
            return 2;

        case BandType::britHighpass:
            designSectionAt (out, 0, BiquadType::highpass, f, 0.0, britHighpassQ, fs);
            // A second-order highpass at Q 1 plus this first-order section gives a third-order
            // slope. The corner is clamped before w is formed.
            copyCoefficients (bilinearFirstOrderHighpass (2.0 * pi * clampDesignFrequency (f, fs) / fs),
                              out.sections[1]);
            return 2;

        case BandType::britLowShelf:
            // Two half-gain shelves at 0.7 f and 1.6 f sum to the full g below both, spreading the
            // transition.
            designSectionAt (out, 0, BiquadType::lowShelf, britShelfLowRatio * f, g / 2.0, q, fs);
            designSectionAt (out, 1, BiquadType::lowShelf, britShelfHighRatio * f, g / 2.0, q, fs);
            return 2;

        case BandType::britBell:
            designSectionAt (out, 0, BiquadType::peak, f, g, britBellQScale * q, fs);
            return 1;

        default:
            return 0;
    }
}

} // namespace corvo::design::detail
