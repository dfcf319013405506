/*
 * Checks the analogue responses of the EQ band shapes at frequencies where each shape has a level
 * known by hand. It covers the plain per-band response, the sloped variant for cuts, shelves and
 * bells, and the magnitude-only targets, including the higher-order bell. Most tests place the
 * evaluation frequency as a ratio of the band frequency and compare decibels or linear magnitudes
 * with these worked values.
 */
#include "AnalogueResponse.h"
#include "BandTypes.h"
#include "DesignTestHelpers.h"
#include "SlopedAnalogueResponse.h"
#include "SlopedMagnitude.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvo::design
{
namespace
{
    using testing::toDb;

    constexpr double fs48 = 48000.0;

    TEST (AnalogueBandResponse, ShapesReachTheirDefiningLevels)
    {
        struct Case
        {
            const char* what;
            int type;
            double gainDb, q, ratio, expectedDb;
        };
        // Worked levels: a shelf is at half its gain at the corner, so -9 dB gives -4.5. A cut
        // with Q 1/√2 is 3.0103 dB down at its corner. A 12 dB tilt spans -6 to +6 dB. Type
        // numbers outside the known set give 0 dB.
        const Case cases[] = {
            { "bell centre", BandType::bell, 7.0, 2.0, 1.0, 7.0 },
            { "bell far", BandType::bell, 7.0, 2.0, 1000.0, 0.0 },
            { "low shelf 0 Hz", BandType::lowShelf, -9.0, 1.0, 0.0, -9.0 },
            { "low shelf corner", BandType::lowShelf, -9.0, 1.0, 1.0, -4.5 },
            { "high shelf corner", BandType::highShelf, 9.0, 5.0, 1.0, 4.5 },
            { "high shelf top", BandType::highShelf, 9.0, 5.0, 1e6, 9.0 },
            { "low cut corner", BandType::lowCut, 0.0, 0.7071067811865476, 1.0, -3.0103 },
            { "high cut corner", BandType::highCut, 0.0, 0.7071067811865476, 1.0, -3.0103 },
            { "allpass", BandType::allpass, 0.0, 0.3, 1.7, 0.0 },
            { "tilt 0 Hz", BandType::tilt, 12.0, 1.0, 0.0, -6.0 },
            { "tilt top", BandType::tilt, 12.0, 1.0, 1e6, 6.0 },
            { "flat tilt 0 Hz", BandType::flatTilt, 10.0, 1.0, 0.0, -9.769494 },
            { "sword centre", BandType::sword, 4.0, 1.0, 1.0, 5.4 },
            { "passive lo dip", BandType::passiveLo, -3.0, 6.0, 2.8, -6.0 },
            { "band pass centre", BandType::bandPass, 0.0, 3.0, 1.0, 0.0 },
            { "unknown type", 21, 6.0, 1.0, 1.0, 0.0 },
            { "negative type", -1, 6.0, 1.0, 1.0, 0.0 },
        };

        for (const auto& c : cases)
        {
            const double f = 1000.0;
            // Each case puts the band at 1000 Hz and evaluates at ratio × 1000 Hz, within 2e-4 dB.
            EXPECT_NEAR (toDb (analogueBandResponse (fs48, c.type, f, c.gainDb, c.q, c.ratio * f)), c.expectedDb, 2e-4)
                << c.what;
        }

        // A notch at its own centre, and a high-pass at 1 Hz with its corner at 1000 Hz, must both
        // be deep nulls.
        EXPECT_LT (toDb (analogueBandResponse (fs48, BandType::notch, 1000.0, 0.0, 2.0, 1000.0)), -200.0);
        EXPECT_LT (toDb (analogueBandResponse (fs48, BandType::britHighpass, 1000.0, 0.0, 1.0, 1.0)), -170.0);
    }

    TEST (SlopedAnalogueResponse, CutsWithQOfOneAreButterworthOfTheSlopeOrder)
    {
        for (int slope = 0; slope < Slope::count; ++slope)
            for (const double x : { 0.25, 0.5, 1.0, 2.0, 4.0 })
            {
                const int order = cutSlopeOrder (slope);
                // Butterworth power response. For example, order 2 at x = 0.5 gives a low cut of
                // -10·log10(1 + 16) ≈ -12.30 dB.
                const double lowCut = -10.0 * std::log10 (1.0 + std::pow (x, -2.0 * order));
                const double highCut = -10.0 * std::log10 (1.0 + std::pow (x, 2.0 * order));
                EXPECT_NEAR (toDb (slopedAnalogueResponse (BandType::lowCut, 500.0, 0.0, 1.0, slope, 500.0 * x)),
                             lowCut, 1e-9)
                    << slope << " " << x;
                EXPECT_NEAR (toDb (slopedAnalogueResponse (BandType::highCut, 500.0, 0.0, 1.0, slope, 500.0 * x)),
                             highCut, 1e-9)
                    << slope << " " << x;
            }
    }

    TEST (SlopedAnalogueResponse, ShelvesHoldTheirGainAndPassHalfAtTheCorner)
    {
        for (int slope = 0; slope < Slope::count; ++slope)
            for (const double q : { 0.3, 1.0, 4.0 })
            {
                // x is the evaluation-to-corner ratio: 0 is DC, and 1e7 stands in for very high
                // frequency, where the tolerance loosens to 1e-5 dB.
                const auto at = [&] (int type, double x)
                { return toDb (slopedAnalogueResponse (type, 800.0, 10.0, q, slope, 800.0 * x)); };
                EXPECT_NEAR (at (BandType::lowShelf, 0.0), 10.0, 1e-9);
                // Half the gain in dB at the corner holds for every slope and every Q tried.
                EXPECT_NEAR (at (BandType::lowShelf, 1.0), 5.0, 1e-9);
                EXPECT_NEAR (at (BandType::lowShelf, 1e7), 0.0, 1e-5);
                EXPECT_NEAR (at (BandType::highShelf, 0.0), 0.0, 1e-9);
                EXPECT_NEAR (at (BandType::highShelf, 1.0), 5.0, 1e-9);
                EXPECT_NEAR (at (BandType::highShelf, 1e7), 10.0, 1e-5);
            }
    }

    TEST (SlopedAnalogueResponse, BellIsTheSecondOrderBellWithQOverRootTwoAtEverySlope)
    {
        for (int slope = 0; slope < Slope::count; ++slope)
            for (const double f : { 100.0, 1000.0, 9000.0 })
            {
                const auto sloped = slopedAnalogueResponse (BandType::bell, 1000.0, -5.0, 3.0, slope, f);
                // The sloped bell with Q 3 must equal the plain bell with Q 3/√2, at every slope.
                const auto plain = analogueBandResponse (fs48, BandType::bell, 1000.0, -5.0, 3.0 / std::sqrt (2.0), f);
                EXPECT_NEAR (std::abs (sloped - plain), 0.0, 1e-12);
            }

        const auto other = slopedAnalogueResponse (BandType::notch, 1000.0, 6.0, 1.0, 0, 1000.0);
        // A type the sloped response does not shape returns exactly unity, compared bit for bit.
        EXPECT_EQ (other, std::complex<double> (1.0, 0.0));
    }

    TEST (SlopedBandMagnitude, TargetsReachTheirDefiningLevels)
    {
        struct Case
        {
            const char* what;
            int type;
            double gainDb, q, halfOrder, evalHz, expected;
        };
        // In this test evalHz is absolute, with the band at 2 kHz and a 48 kHz sample rate.
        const double f = 2000.0;
        const Case cases[] = {
            { "bell centre", BandType::bell, 9.0, 1.0, 1.0, f, std::pow (10.0, 9.0 / 20.0) },
            { "steep bell centre", BandType::bell, 9.0, 1.0, 4.0, f, std::pow (10.0, 9.0 / 20.0) },
            { "bell far", BandType::bell, 9.0, 1.0, 1.0, 1.0, 1.0 },
            { "first-order cut corner", BandType::lowCut, 0.0, 1.0, 0.5, f, 0.5 },
            { "second-order cut corner", BandType::highCut, 0.0, 1.0, 1.0, f, 0.5 },
            { "fourth-order cut corner", BandType::lowCut, 0.0, 2.0, 2.0, f, 4.0 },
            { "eighth-order cut corner", BandType::highCut, 0.0, 2.0, 4.0, f, 2.0 },
            { "high shelf corner", BandType::highShelf, 12.0, 1.0, 1.0, f, std::pow (10.0, 6.0 / 20.0) },
            { "low shelf 0 Hz", BandType::lowShelf, 12.0, 1.0, 1.0, 0.0, std::pow (10.0, 12.0 / 20.0) },
            { "other type", BandType::tilt, 12.0, 1.0, 1.0, f, 1.0 },
        };

        for (const auto& c : cases)
            EXPECT_NEAR (slopedBandMagnitude (c.type, c.evalHz, f, c.gainDb, c.q, fs48, c.halfOrder), c.expected, 1e-6)
                << c.what;
    }

    TEST (SlopedBandMagnitude, HigherOrderBellIsContinuousAndReducesToTheSecondOrderBell)
    {
        for (const double x : { 0.2, 0.9, 1.0, 1.3, 6.0 })
            EXPECT_DOUBLE_EQ (higherOrderBellMagnitude (x, 6.0, 0.7, 1.0), bellMagnitude (x, 6.0, 0.7));

        // y = |x - 1/x| q = 1 at x = 2 with q = 2/3: both branches give sqrt (D) there.
        const double D = std::pow (10.0, 8.0 / 20.0);
        // For both orders, the two sides of the branch point at x = 2 agree within 1e-6. The
        // centre reaches D, the linear form of 8 dB, and far above the band the magnitude returns
        // to 1.
        for (const double order : { 2.0, 3.5 })
        {
            EXPECT_NEAR (higherOrderBellMagnitude (2.0, 8.0, 2.0 / 3.0, order), std::sqrt (D), 1e-12);
            EXPECT_NEAR (higherOrderBellMagnitude (2.0 * (1.0 + 1e-9), 8.0, 2.0 / 3.0, order), std::sqrt (D), 1e-6);
            EXPECT_NEAR (higherOrderBellMagnitude (1.0, 8.0, 2.0 / 3.0, order), D, 1e-12);
            EXPECT_NEAR (higherOrderBellMagnitude (1e4, 8.0, 2.0 / 3.0, order), 1.0, 1e-6);
        }
        // At x = 0, where 1/x is infinite, the result must still be finite.
        EXPECT_TRUE (std::isfinite (higherOrderBellMagnitude (0.0, 8.0, 1.0, 2.0)));
    }
} // namespace
} // namespace corvo::design
