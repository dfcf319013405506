/*
 * Tests the low and high cut designs reached through designBand, and the second-order pair
 * designers in detail that they use. A slope index sets a Butterworth order. An odd order adds one
 * extra section to its pairs, and only the first pair's quality follows the user q, up to a cap.
 * highpassPair chooses design A up to q 1.5 and design B above it. lowpassPair tries A, B and C in
 * turn, each of which may yield no section, and D is what remains. Tests call the pair designers
 * with the radian frequency w = 2 pi f / fs.
 */
#include "BandDesign.h"
#include "CutDesign.h"
#include "DesignTestHelpers.h"
#include "MathConstants.h"
#include "PhiForm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvo::design
{
namespace
{
    using testing::cascadeDb;
    using testing::sectionPower;

    // Half power: 10 log10 (0.5) = -3.0103 dB, the Butterworth level at the corner.
    constexpr double butterworthCornerDb = -3.0103;
    // Rates from 44.1 kHz to 192 kHz, so accuracy is checked at both low and high oversampling.
    const double sampleRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

    TEST (CutDesign, SectionCountFollowsTheSlope)
    {
        // slope index -> sections: odd orders add one section to the pairs.
        const int expected[Slope::count] = { 1, 2, 4, 1, 2, 3, 3, 6, 8, 8 };

        for (const int type : { BandType::lowCut, BandType::highCut })
            for (int slope = 0; slope < Slope::count; ++slope)
            {
                SectionCascade cascade;
                EXPECT_EQ (designBand (cascade, 1000.0, 0.0, 1.0, type, slope, 48000.0), expected[slope])
                    << type << " " << slope;
                // designBand also stores the section count in cascade.count.
                EXPECT_EQ (cascade.count, expected[slope]);
            }
    }

    TEST (CutDesign, BrickwallIsThe96DbPerOctaveDesign)
    {
        for (const int type : { BandType::lowCut, BandType::highCut })
        {
            SectionCascade steep, brickwall;
            const int n = designBand (steep, 700.0, 0.0, 2.0, type, Slope::db96, 48000.0);
            // Slope indices 8 and 9 both map to order 16, so brickwall matches db96 coefficient
            // for coefficient.
            ASSERT_EQ (designBand (brickwall, 700.0, 0.0, 2.0, type, Slope::brickwall, 48000.0), n);
            for (int i = 0; i < n; ++i)
                EXPECT_TRUE (testing::sameValues (steep.sections[(size_t) i], brickwall.sections[(size_t) i])) << i;
        }
    }

    TEST (CutDesign, QOfOneIsButterworthAtEveryOrderAndRate)
    {
        for (const double fs : sampleRates)
            for (const int type : { BandType::lowCut, BandType::highCut })
                for (int slope = 0; slope < Slope::count; ++slope)
                    for (const double f : { 20.0, 150.0, 1000.0, 6000.0, 15000.0, 0.3 * fs, 0.49 * fs })
                    {
                        SectionCascade cascade;
                        const int n = designBand (cascade, f, 0.0, 1.0, type, slope, fs);
                        EXPECT_NEAR (cascadeDb (cascade, n, f, fs), butterworthCornerDb, 0.005)
                            << "fs " << fs << " type " << type << " slope " << slope << " f " << f;
                    }
    }

    TEST (CutDesign, ButterworthSlopesAnOctaveAway)
    {
        // Order N: 10 log10 (1 + 2^(2N)) dB down an octave beyond the corner, within the matching error.
        for (int slope = 0; slope < Slope::count; ++slope)
        {
            const int order = cutSlopeOrder (slope);
            // For order 2 this gives 10 log10 17 = 12.30 dB down, which matches the highpass
            // "octave below" case.
            const double expectedDb = -10.0 * std::log10 (1.0 + std::pow (2.0, 2.0 * order));
            SectionCascade low, high;
            const int nl = designBand (low, 1000.0, 0.0, 1.0, BandType::lowCut, slope, 48000.0);
            const int nh = designBand (high, 1000.0, 0.0, 1.0, BandType::highCut, slope, 48000.0);
            // The tolerance grows with depth: at order 16 the slope is 96.33 dB, so it allows 0.05
            // + 0.19 = 0.24 dB.
            EXPECT_NEAR (cascadeDb (low, nl, 500.0, 48000.0), expectedDb, 0.05 + 0.002 * -expectedDb) << slope;
            EXPECT_NEAR (cascadeDb (high, nh, 2000.0, 48000.0), expectedDb, 0.05 + 0.002 * -expectedDb) << slope;
        }
    }

    TEST (CutDesign, OddSectionsArePowerComplementary)
    {
        for (const double fs : sampleRates)
            for (const double fc : { 20.0, 440.0, 5000.0, 0.49 * fs })
            {
                SectionCascade low, high;
                // db18 is order 3: one pair plus the odd section, which sits in slot 0.
                designBand (low, fc, 0.0, 1.0, BandType::lowCut, Slope::db18, fs);
                designBand (high, fc, 0.0, 1.0, BandType::highCut, Slope::db18, fs);
                const auto& hp = low.sections[0];
                const auto& lp = high.sections[0];

                for (const double f : { 0.0, 10.0, 0.5 * fc, fc, 2.0 * fc, 0.3 * fs, 0.5 * fs })
                    EXPECT_NEAR (sectionPower (hp, f, fs) + sectionPower (lp, f, fs), 1.0, 1e-9)
                        << fs << " " << fc << " " << f;

                EXPECT_NEAR (testing::sectionDb (hp, fc, fs), butterworthCornerDb, 1e-3);
                EXPECT_NEAR (testing::sectionDb (lp, fc, fs), butterworthCornerDb, 1e-3);
                EXPECT_TRUE (passesStabilityTest (hp));
                EXPECT_TRUE (passesStabilityTest (lp));
            }
    }

    TEST (CutDesign, QShapesOnlyTheFirstPairUpToTheCap)
    {
        // Pair k of order N has Butterworth quality 1 / (2 sin ((2k + 1) pi / 2N)). Order 2 gives
        // 1 / sqrt 2.
        EXPECT_DOUBLE_EQ (detail::cutPairQuality (2, 0, 1.0), 1.0 / std::sqrt (2.0));
        // Only pair 0 is scaled by q: 4 * 1.3066 = 5.23. Pair 1 stays at 0.5412.
        EXPECT_DOUBLE_EQ (detail::cutPairQuality (4, 0, 4.0), 4.0 / (2.0 * std::sin (pi / 8.0)));
        EXPECT_DOUBLE_EQ (detail::cutPairQuality (4, 1, 4.0), 1.0 / (2.0 * std::sin (3.0 * pi / 8.0)));
        // Order 16 at q = 40 would exceed the cap, so the quality stops at maxCutPairQuality.
        EXPECT_DOUBLE_EQ (detail::cutPairQuality (16, 0, 40.0), detail::maxCutPairQuality);

        // q = 4 at 24 dB/oct: only the first pair's section differs from q = 1.
        SectionCascade butterworth, peaked;
        designBand (butterworth, 2000.0, 0.0, 1.0, BandType::highCut, Slope::db24, 48000.0);
        designBand (peaked, 2000.0, 0.0, 4.0, BandType::highCut, Slope::db24, 48000.0);
        // q changes the first pair's coefficients and leaves the second pair as at q = 1.
        EXPECT_FALSE (testing::sameValues (butterworth.sections[0], peaked.sections[0]));
        EXPECT_TRUE (testing::sameValues (butterworth.sections[1], peaked.sections[1]));

        // The first pair of quality 4 x 1.3066 = 5.23 peaks by its quality at fc.
        EXPECT_NEAR (testing::sectionDb (peaked.sections[0], 2000.0, 48000.0),
                     20.0 * std::log10 (4.0 / (2.0 * std::sin (pi / 8.0))), 0.01);
    }

    TEST (CutDesign, QIsClampedBeforeItShapesTheKnee)
    {
        SectionCascade clamped, atLimit;
        // q = 0.001 is raised to the floor of 0.1 before the knee is shaped, so both designs
        // match.
        designBand (clamped, 3000.0, 0.0, 0.001, BandType::lowCut, Slope::db12, 48000.0);
        designBand (atLimit, 3000.0, 0.0, 0.1, BandType::lowCut, Slope::db12, 48000.0);
        EXPECT_TRUE (testing::sameValues (clamped.sections[0], atLimit.sections[0]));
    }

    struct PairCase
    {
        double frequency;
        double q;
    };

    // Frequencies reach 23520 Hz, the 0.49 fs ceiling at 48 kHz, with qualities on both sides of 1
    // / sqrt 2.
    const PairCase pairCases[] = { { 20.0, 0.7071 }, { 1000.0, 0.5 },  { 1000.0, 1.3 },    { 8000.0, 0.7071 },
                                   { 15000.0, 1.0 }, { 20000.0, 1.5 }, { 23520.0, 0.7071 } };

    TEST (HighpassPair, DesignAFollowsTheAnalogueAsymptoteAndReachesQAtTheCorner)
    {
        for (const auto& c : pairCases)
        {
            const double w = 2.0 * pi * c.frequency / 48000.0;
            // Design A returns an optional and must succeed for every one of these cases.
            const auto section = detail::highpassPairA (w, c.q);
            ASSERT_TRUE (section.has_value()) << c.frequency << " " << c.q;
            EXPECT_TRUE (passesStabilityTest (*section));
            // At the corner the level is 20 log10 q, so q = 0.5 gives -6.02 dB.
            EXPECT_NEAR (testing::sectionDb (*section, c.frequency, 48000.0), 20.0 * std::log10 (c.q), 1e-6);

            // Far below the corner |H| -> (f / fc)^2.
            const double f = c.frequency * 1e-3;
            // Far below the corner a second-order highpass falls 40 dB per decade, so fc / 1000
            // lies 120 dB down.
            EXPECT_NEAR (testing::sectionDb (*section, f, 48000.0), 40.0 * std::log10 (f / c.frequency), 0.01);
        }
    }

    TEST (HighpassPair, DesignBReachesQAtTheCornerForHighQualities)
    {
        for (const double f : { 20.0, 1000.0, 10000.0, 20000.0, 23520.0 })
            for (const double q : { 1.6, 4.0, 28.284271247461902 })
            {
                const double w = 2.0 * pi * f / 48000.0;
                const auto section = detail::highpassPairB (w, q);
                EXPECT_TRUE (passesStabilityTest (section));
                EXPECT_NEAR (testing::sectionDb (section, f, 48000.0), 20.0 * std::log10 (q), 1e-6) << f << " " << q;
                EXPECT_TRUE (testing::sameValues (detail::highpassPair (w, q), section));
            }
    }

    TEST (HighpassPair, ChainPrefersDesignAUpToQ1p5)
    {
        const double w = 2.0 * pi * 1000.0 / 48000.0;
        // q = 1.5 itself still goes to design A; the switch happens just above it.
        EXPECT_TRUE (testing::sameValues (detail::highpassPair (w, 1.5), *detail::highpassPairA (w, 1.5)));
        EXPECT_TRUE (testing::sameValues (detail::highpassPair (w, 1.50001), detail::highpassPairB (w, 1.50001)));
    }

    TEST (LowpassPair, DesignAMatchesTheAnalogueTargetAtItsFivePoints)
    {
        for (const auto& c : pairCases)
        {
            // Corners above 15 kHz are skipped, so design A's five-point match is tested only up
            // to there.
            if (c.frequency > 15000.0)
                continue;
            const double fs = 48000.0;
            const double w = 2.0 * pi * c.frequency / fs;
            const auto section = detail::lowpassPairA (w, c.q);
            ASSERT_TRUE (section.has_value()) << c.frequency << " " << c.q;

            const auto target = [&] (double x)
            { return 1.0 / ((1.0 - x * x) * (1.0 - x * x) + (x / c.q) * (x / c.q)); };
            // d is the normalised peak frequency sqrt (1 - 1 / (2 q^2)), clipped to 0 when there
            // is no peak.
            const double d = std::sqrt (std::max (1.0 - 1.0 / (2.0 * c.q * c.q), 0.0));
            // For q = 0.7071, d is about 0 and x1 = 0.25. For q = 1.3, d = 0.839 and x1 = 0.42.
            const double x1 = 0.5 * std::max (d, 0.5);

            // The five match points are DC, x1, 2 x1, the corner and Nyquist, where x = fs / 2 /
            // fc.
            for (const double x : { 0.0, x1, 2.0 * x1, 1.0, 0.5 * fs / c.frequency })
                EXPECT_NEAR (sectionPower (*section, x * c.frequency, fs) / target (x), 1.0, 1e-6)
                    << c.frequency << " " << c.q << " x " << x;
        }
    }

    TEST (LowpassPair, FallbackBMatchesAt0p6FcAndFc)
    {
        // The corner sits at a quarter of the sample rate, with a low quality.
        const double fs = 48000.0, fc = 12000.0, q = 0.5;
        const double w = 2.0 * pi * fc / fs;
        const auto section = detail::lowpassPairB (w, q);
        ASSERT_TRUE (section.has_value());
        // Zero b2 and a2 make B a first-order section.
        EXPECT_EQ (section->b2, 0.0);
        EXPECT_EQ (section->a2, 0.0);
        EXPECT_NEAR (sectionPower (*section, fc, fs), q * q, 1e-9);
        // With q = 0.5: (1.2)^2 + 0.64^2 = 1.8496, so the target power is 0.5407.
        EXPECT_NEAR (sectionPower (*section, 0.6 * fc, fs), 1.0 / ((0.6 / q) * (0.6 / q) + 0.64 * 0.64), 1e-9);
    }

    TEST (LowpassPair, FallbackCKeepsTheNyquistLevel)
    {
        const double fs = 48000.0;
        for (const double q : { 0.05, 0.7071, 2.0 })
        {
            const double fc = 20.0;
            const double w = 2.0 * pi * fc / fs;
            const auto section = detail::lowpassPairC (w, q);
            ASSERT_TRUE (section.has_value()) << q;
            // Nyquist in units of the corner: 24000 / 20 = 1200.
            const double c = 0.5 * fs / fc;
            const double nyquist = 1.0 / std::sqrt ((1.0 - c * c) * (1.0 - c * c) + (c / q) * (c / q));
            EXPECT_NEAR (std::sqrt (sectionPower (*section, 0.5 * fs, fs)) / nyquist, 1.0, 1e-6) << q;
            // C also keeps unity gain at DC.
            EXPECT_NEAR (sectionPower (*section, 0.0, fs), 1.0, 1e-9);
        }
    }

    TEST (LowpassPair, ChainFallsBackInOrderAndAlwaysYieldsAStableSection)
    {
        const double fs = 48000.0;
        struct Case
        {
            double fc, q;
            char expected;
        };
        // Very low qualities defeat the five-point match; the last resort is a one-pole section.
        const Case cases[] = { { 1000.0, 0.7071, 'A' }, { 14680.6, 0.5, 'B' }, { 20.0, 0.05, 'C' } };

        for (const auto& c : cases)
        {
            const double w = 2.0 * pi * c.fc / fs;
            const auto chosen = detail::lowpassPair (w, c.q);
            EXPECT_TRUE (passesStabilityTest (chosen));

            const auto a = detail::lowpassPairA (w, c.q);
            const auto b = detail::lowpassPairB (w, c.q);
            const auto cc = detail::lowpassPairC (w, c.q);
            // 'D' marks a case where none of A, B or C yields a section.
            const char first = a.has_value() ? 'A' : b.has_value() ? 'B' : cc.has_value() ? 'C' : 'D';
            EXPECT_EQ (first, c.expected) << c.fc << " " << c.q;
            if (first == 'D')
                continue;

            const auto& expected = first == 'A' ? *a : first == 'B' ? *b : *cc;
            EXPECT_TRUE (testing::sameValues (chosen, expected));
        }

        // D is checked on its own for stability and for unity power at DC.
        const auto d = detail::lowpassPairD (0.3);
        EXPECT_TRUE (passesStabilityTest (d));
        EXPECT_NEAR (sectionPower (d, 0.0, fs), 1.0, 1e-12);
    }
} // namespace
} // namespace corvo::design
