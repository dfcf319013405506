/*
 * Tests the shelf designs reached through designBand and the detail helpers behind the
 * second-order shelf. It covers section counts per slope, the zero-gain pass-through, levels at
 * DC, corner and Nyquist, and how the second-order shelf picks among its candidate sections. For
 * peaked shapes, whose extremes come from findShelfExtremes, the K4 and E3 candidates must match
 * the analog shelf's level and zero slope at chosen points. The design blends between them
 * depending on how close the upper extreme sits to Nyquist, while monotonic shapes fall through
 * PT, then MZ, then designGeneralShelf. slopeOf supplies the numerical derivative these checks
 * use.
 */
#include "BandDesign.h"
#include "DesignTestHelpers.h"
#include "MathConstants.h"
#include "PhiForm.h"
#include "ShelfDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace corvo::design
{
namespace
{
    using testing::cascadeDb;
    using testing::sectionDb;

    constexpr double fs48 = 48000.0;

    // Central difference of the section's power against normalized frequency x = f / fc: the power
    // at x(1 + h) minus the power at x(1 - h), divided by the step 2hx. A result near zero marks a
    // flat point of the response.
    double slopeOf (const detail::SecondOrderShelf& shelf, const BiquadSection& section, double x)
    {
        const double h = 1e-6;
        const double f = x * shelf.fc;
        return (testing::sectionPower (section, f * (1.0 + h), shelf.sampleRate) -
                testing::sectionPower (section, f * (1.0 - h), shelf.sampleRate)) /
               (2.0 * h * x);
    }

    TEST (ShelfDesign, SectionCountFollowsTheSlope)
    {
        // Counts are indexed by slope number, so the order of Slope's values matters as much as
        // the numbers.
        const int expected[Slope::count] = { 1, 2, 4, 1, 2, 3, 3, 6, 8, 8 };
        for (const int type : { BandType::lowShelf, BandType::highShelf })
            for (int slope = 0; slope < Slope::count; ++slope)
            {
                SectionCascade cascade;
                EXPECT_EQ (designBand (cascade, 500.0, 6.0, 1.0, type, slope, fs48), expected[slope]) << slope;
            }
    }

    TEST (ShelfDesign, ZeroGainIsOnePassThroughSectionAtEverySlope)
    {
        for (const int type : { BandType::lowShelf, BandType::highShelf })
            for (int slope = 0; slope < Slope::count; ++slope)
            {
                SectionCascade cascade;
                // Pre-filling with the sentinel shows which fields the design overwrites.
                cascade.sections[0] = testing::sentinelSection();
                ASSERT_EQ (designBand (cascade, 500.0, 1e-13, 1.0, type, slope, fs48), 1);
                // 1e-13 dB is below the 1e-12 shelf threshold. The coefficients become a unit
                // pass-through while the last two fields keep the sentinel's 3.0 and -4.0, so the
                // zero-gain path writes only the coefficients.
                const BiquadSection expected { 1.0, 0.0, 0.0, 0.0, 0.0, 3.0, -4.0 };
                EXPECT_TRUE (testing::sameValues (cascade.sections[0], expected)) << slope;
            }
    }

    TEST (ShelfDesign, EveryOrderHoldsItsGainBelowAndHalfItAtTheCorner)
    {
        for (int slope = 0; slope < Slope::count; ++slope)
            for (const double g : { -15.0, 4.0, 24.0 })
            {
                SectionCascade low, high;
                const int nl = designBand (low, 300.0, g, 1.0, BandType::lowShelf, slope, fs48);
                const int nh = designBand (high, 300.0, g, 1.0, BandType::highShelf, slope, fs48);

                // A low shelf carries g at DC and 0 dB at Nyquist, a high shelf the reverse. Both
                // sit at half the gain at the 300 Hz corner within 0.02 dB, for every slope and
                // for a cut, a small boost and a large boost.
                EXPECT_NEAR (cascadeDb (low, nl, 0.0, fs48), g, 1e-9) << slope << " " << g;
                EXPECT_NEAR (cascadeDb (high, nh, 0.0, fs48), 0.0, 1e-9) << slope << " " << g;
                EXPECT_NEAR (cascadeDb (low, nl, 300.0, fs48), g / 2.0, 0.02) << slope << " " << g;
                EXPECT_NEAR (cascadeDb (high, nh, 300.0, fs48), g / 2.0, 0.02) << slope << " " << g;
                // At Nyquist a first-order shelf at 300 Hz is still 0.01 dB short of its asymptote.
                EXPECT_NEAR (cascadeDb (low, nl, 0.5 * fs48, fs48), 0.0, 0.02) << slope << " " << g;
                EXPECT_NEAR (cascadeDb (high, nh, 0.5 * fs48, fs48), g, 0.02) << slope << " " << g;
            }
    }

    TEST (SecondOrderShelf, QOfOneIsMonotonicAndQOfThreeOverAndUndershoots)
    {
        const auto butterworth = detail::makeSecondOrderShelf (false, 1000.0, 12.0, 1.0, fs48);
        // q = 1 must give a damping of 1/√2, the Butterworth value, which has no overshoot, so
        // findShelfExtremes reports nothing.
        EXPECT_NEAR (butterworth.zeta, 0.7071067811865476, 1e-12);
        EXPECT_FALSE (detail::findShelfExtremes (butterworth).has_value());

        SectionCascade cascade;
        const int n = designBand (cascade, 1000.0, 12.0, 1.0, BandType::lowShelf, Slope::db12, fs48);
        double previous = cascadeDb (cascade, n, 0.0, fs48);
        // Stepping up by 5% from 10 Hz, the level may never rise by more than 1e-9 dB or dip below
        // 0 dB.
        for (double f = 10.0; f < 24000.0; f *= 1.05)
        {
            const double level = cascadeDb (cascade, n, f, fs48);
            EXPECT_LE (level, previous + 1e-9) << f;
            EXPECT_GE (level, -1e-9) << f;
            previous = level;
        }

        // q = 3 over- and undershoots; xa and xb are the extremes as multiples of fc, one below
        // the corner and one above it.
        const auto peaked = detail::makeSecondOrderShelf (false, 1000.0, 12.0, 3.0, fs48);
        const auto extremes = detail::findShelfExtremes (peaked);
        ASSERT_TRUE (extremes.has_value());
        EXPECT_LT (extremes->xa, 1.0);
        EXPECT_GT (extremes->xb, 1.0);

        // The cascade is reused and the return count ignored, because only the first section is
        // measured at the extremes.
        designBand (cascade, 1000.0, 12.0, 3.0, BandType::lowShelf, Slope::db12, fs48);
        // Overshoot above 12.5 dB at xa and undershoot below -0.5 dB at xb show that the digital
        // section keeps both extremes.
        EXPECT_GT (cascadeDb (cascade, 1, extremes->xa * 1000.0, fs48), 12.5);
        EXPECT_LT (cascadeDb (cascade, 1, extremes->xb * 1000.0, fs48), -0.5);
    }

    TEST (SecondOrderShelf, K4MatchesLevelAndZeroSlopeAtBothExtremes)
    {
        for (const bool high : { false, true })
            for (const double g : { -12.0, 9.0 })
            {
                const auto shelf = detail::makeSecondOrderShelf (high, 1500.0, g, 4.0, fs48);
                const auto extremes = detail::findShelfExtremes (shelf);
                ASSERT_TRUE (extremes.has_value());
                const auto k4 = detail::shelfCandidateK4 (shelf, *extremes);
                ASSERT_TRUE (k4.has_value());

                // For low shelves g is added to the analog magnitudeSquared before comparing, so
                // the K4 section must carry the full gain itself.
                const double lift = high ? 0.0 : g;
                for (const double x : { extremes->xa, extremes->xb })
                {
                    EXPECT_NEAR (sectionDb (*k4, x * shelf.fc, fs48),
                                 10.0 * std::log10 (shelf.magnitudeSquared (x)) + lift, 1e-6);
                    // A derivative near zero at both xa and xb means K4 puts its peak and dip
                    // where the analog shape has them.
                    EXPECT_NEAR (slopeOf (shelf, *k4, x), 0.0, 1e-4) << x;
                }
            }
    }

    TEST (SecondOrderShelf, E3HoldsTheNyquistLevelAndTheLowerExtreme)
    {
        const auto shelf = detail::makeSecondOrderShelf (true, 9000.0, 10.0, 3.0, fs48);
        const auto extremes = detail::findShelfExtremes (shelf);
        ASSERT_TRUE (extremes.has_value());
        const auto e3 = detail::shelfCandidateE3 (shelf, *extremes);
        ASSERT_TRUE (e3.has_value());

        // pi / shelf.w is Nyquist as a multiple of fc. E3 must match the analog level exactly at
        // Nyquist, match both level and flatness at xa, and give 0 dB at DC for this high shelf.
        EXPECT_NEAR (sectionDb (*e3, 0.5 * fs48, fs48), 10.0 * std::log10 (shelf.magnitudeSquared (pi / shelf.w)),
                     1e-9);
        EXPECT_NEAR (sectionDb (*e3, extremes->xa * shelf.fc, fs48),
                     10.0 * std::log10 (shelf.magnitudeSquared (extremes->xa)), 1e-6);
        EXPECT_NEAR (slopeOf (shelf, *e3, extremes->xa), 0.0, 1e-4);
        EXPECT_NEAR (sectionDb (*e3, 0.0, fs48), 0.0, 1e-9);
    }

    TEST (SecondOrderShelf, PeakedShelvesBlendFromK4TowardsE3AsTheUpperExtremeNearsNyquist)
    {
        // q = 3 puts the upper extreme at 1.897 fc: at 1 kHz far below Nyquist (K4 alone), at 12.5 kHz
        // beyond 0.9504 of Nyquist (E3 alone), in between a blend.
        for (const auto& [fc, expectK4, expectE3] :
             { std::tuple { 1000.0, true, false }, std::tuple { 12500.0, false, true },
               std::tuple { 11000.0, false, false } })
        {
            const auto shelf = detail::makeSecondOrderShelf (true, fc, 12.0, 3.0, fs48);
            const auto extremes = detail::findShelfExtremes (shelf);
            ASSERT_TRUE (extremes.has_value());
            const auto k4 = detail::shelfCandidateK4 (shelf, *extremes);
            const auto e3 = detail::shelfCandidateE3 (shelf, *extremes);
            ASSERT_TRUE (k4.has_value() && e3.has_value()) << fc;

            SectionCascade cascade;
            // At 12.5 kHz the upper extreme is 1.897 × 12500 ≈ 23712 Hz, past 0.9504 × 24000 =
            // 22810 Hz. At 11 kHz it is about 20867 Hz, short of that, so the blended section
            // equals neither candidate.
            designBand (cascade, fc, 12.0, 3.0, BandType::highShelf, Slope::db12, fs48);
            EXPECT_EQ (testing::sameValues (cascade.sections[0], *k4), expectK4) << fc;
            EXPECT_EQ (testing::sameValues (cascade.sections[0], *e3), expectE3) << fc;
            EXPECT_TRUE (passesStabilityTest (cascade.sections[0]));
        }
    }

    TEST (SecondOrderShelf, MZCarriesTheLowShelfGainOnceAndFailsForOverdampedShapes)
    {
        const auto low = detail::makeSecondOrderShelf (false, 2000.0, 9.0, 1.0, fs48);
        const auto mz = detail::shelfCandidateMZ (low);
        ASSERT_TRUE (mz.has_value());
        // MZ keeps the low shelf's 9 dB at DC, applied once and not doubled.
        EXPECT_NEAR (sectionDb (*mz, 0.0, fs48), 9.0, 1e-9);

        // q = 0.3 gives zeta = 1.24: the pair is real and the matched-z form does not apply.
        const auto overdamped = detail::makeSecondOrderShelf (true, 2000.0, 9.0, 0.3, fs48);
        ASSERT_GT (overdamped.zeta, 1.0);
        EXPECT_FALSE (detail::shelfCandidateMZ (overdamped).has_value());
    }

    TEST (SecondOrderShelf, MonotonicShelvesUsePTThenMZThenTheGeneralDesign)
    {
        struct Case
        {
            double fs, fc, q, g;
            char expected;
        };
        // Each case is monotonic and chosen so that the earlier candidates fail: PT fails at 16
        // kHz with q 0.5, and both PT and MZ fail at 20 Hz with q 0.1.
        const Case cases[] = {
            { 48000.0, 1000.0, 0.7, 6.0, 'P' },
            { 48000.0, 16000.0, 0.5, 12.0, 'M' },
            { 44100.0, 20.0, 0.1, 12.0, 'G' },
        };

        for (const auto& c : cases)
        {
            const auto shelf = detail::makeSecondOrderShelf (false, c.fc, c.g, c.q, c.fs);
            ASSERT_FALSE (detail::findShelfExtremes (shelf).has_value());
            const auto mz = detail::shelfCandidateMZ (shelf);
            const auto pt = detail::shelfCandidatePT (shelf);

            SectionCascade designed, general;
            ASSERT_EQ (designBand (designed, c.fc, c.g, c.q, BandType::lowShelf, Slope::db12, c.fs), 1);
            EXPECT_TRUE (passesStabilityTest (designed.sections[0]));

            if (c.expected == 'P')
            {
                // Below q = 2.75 the PT/MZ blend is all PT.
                ASSERT_TRUE (pt.has_value() && mz.has_value());
                EXPECT_TRUE (testing::sameValues (designed.sections[0], *pt));
                EXPECT_NEAR (sectionDb (*pt, 0.0, c.fs), c.g, 1e-9);
                EXPECT_NEAR (sectionDb (*pt, c.fc, c.fs), c.g / 2.0, 1e-6);
            }
            else if (c.expected == 'M')
            {
                ASSERT_FALSE (pt.has_value());
                ASSERT_TRUE (mz.has_value());
                EXPECT_TRUE (testing::sameValues (designed.sections[0], *mz));
            }
            else
            {
                ASSERT_FALSE (pt.has_value() || mz.has_value());
                // w is the corner in radians per sample, about 0.00285 for 20 Hz at 44.1 kHz, the
                // form designGeneralShelf takes.
                const double w = 2.0 * pi * c.fc / c.fs;
                // Designing order 2 directly must reproduce, value for value, the section
                // designBand chose.
                detail::designGeneralShelf (general, false, 2, w, c.g, c.q);
                EXPECT_TRUE (testing::sameValues (designed.sections[0], general.sections[0]));
            }
        }
    }

    TEST (GeneralShelf, OddOrdersStartWithAFirstOrderSection)
    {
        SectionCascade cascade;
        const double w = 2.0 * pi * 700.0 / fs48;
        // Order 5 gives three sections: one first-order section followed by two second-order ones.
        ASSERT_EQ (detail::designGeneralShelf (cascade, true, 5, w, 10.0, 1.0), 3);
        // Zero b2 and a2 mark the first section as first order.
        EXPECT_EQ (cascade.sections[0].b2, 0.0);
        EXPECT_EQ (cascade.sections[0].a2, 0.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (passesStabilityTest (cascade.sections[(size_t) i])) << i;
        // The high shelf must stay at 0 dB at DC across the whole cascade.
        EXPECT_NEAR (cascadeDb (cascade, 3, 0.0, fs48), 0.0, 1e-9);
    }
} // namespace
} // namespace corvo::design
