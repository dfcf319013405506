/*
 * Checks designBand's recipe for each band type against exact levels, hand-built reference biquads
 * and the analogue responses, and checks designGlobalTilt the same way. Each test fills a fresh
 * SectionCascade and reads back the section count that designBand returns. It then measures only
 * those first n sections with cascadeDb or cascadeResponse. Sentinel sections, whose running state
 * is s1 = 3 and s2 = -4 as the expectations show, reveal which fields a design overwrites and
 * which it keeps. The tests also pin contract details: unknown type codes return 0 and change
 * nothing, and only some types react to the slope index.
 */
#include "AnalogueResponse.h"
#include "BandDesign.h"
#include "CompositeBands.h"
#include "DesignTestHelpers.h"
#include "GlobalTilt.h"
#include "MathConstants.h"
#include "PhiForm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvo::design
{
namespace
{
    using testing::cascadeDb;

    // Shared sample rate for the tests that don't need the wider band of 96 kHz.
    constexpr double fs48 = 48000.0;

    TEST (BellBand, CutIsTheExactReciprocalOfABoostWithFourPercentMoreQ)
    {
        // The q values span a broad, a moderate and a narrow bell, so the reciprocal relation is
        // not tied to one width.
        for (const double q : { 0.3, 1.0, 7.0 })
        {
            SectionCascade cascade;
            // The cut must take exactly one section. Slot 1 is then filled by hand with the
            // matching boost, so the two-section product can be measured.
            ASSERT_EQ (designBand (cascade, 1000.0, -6.0, q, BandType::bell, Slope::db12, fs48), 1);
            // The boost's Q is q scaled by 1/sqrt 2 and then by 1.04. For q = 1 that is 0.7354,
            // the Q whose boost the cut must exactly undo.
            designBiquad (BiquadType::peak, 1000.0, 6.0, 0.7071067811865476 * 1.04 * q, fs48, cascade.sections[1]);

            for (const double f : { 0.0, 100.0, 1000.0, 5000.0, 23999.0 })
                EXPECT_NEAR (cascadeDb (cascade, 2, f, fs48), 0.0, 1e-9) << q << " " << f;
            // On its own, the cut still reaches its nominal -6 dB at the centre.
            EXPECT_NEAR (cascadeDb (cascade, 1, 1000.0, fs48), -6.0, 1e-9);
            // The cut inverts a boost, so its poles come from that boost's zeros, and stability is
            // checked explicitly.
            EXPECT_TRUE (passesStabilityTest (cascade.sections[0]));
        }
    }

    TEST (BellBand, BoostIsTheMatchedPeakWithQScaledByOneOverRootTwo)
    {
        // Neither frequency nor q is clamped for the single bell.
        for (const double f : { 10.0, 1000.0 })
        {
            SectionCascade cascade;
            // 10 Hz and q = 60 lie outside the 20 Hz floor and the Q cap of 40 that
            // designSectionAt applies, yet the result must equal the unclamped peak.
            designBand (cascade, f, 5.0, 60.0, BandType::bell, Slope::db12, fs48);
            BiquadSection expected;
            designBiquad (BiquadType::peak, f, 5.0, 0.7071067811865476 * 60.0, fs48, expected);
            EXPECT_TRUE (testing::sameValues (cascade.sections[0], expected)) << f;
        }
    }

    TEST (FlatTiltBand, ZeroGainIsOnePassThroughSection)
    {
        SectionCascade cascade;
        // Slot 0 starts as the sentinel, so the expectation below can show that the running state
        // survives the redesign.
        cascade.sections[0] = testing::sentinelSection();
        ASSERT_EQ (designBand (cascade, 1000.0, 0.0, 1.0, BandType::flatTilt, 0, fs48), 1);
        // Unity b0 with all other coefficients zero is a wire; the sentinel's s1 = 3 and s2 = -4
        // are kept.
        const BiquadSection expected { 1.0, 0.0, 0.0, 0.0, 0.0, 3.0, -4.0 };
        EXPECT_TRUE (testing::sameValues (cascade.sections[0], expected));
    }

    TEST (FlatTiltBand, TenDbRunsFromMinus9p77ToPlus8p41NearlyLinearly)
    {
        SectionCascade cascade;
        // A 10 dB flat tilt at 96 kHz takes four sections.
        ASSERT_EQ (designBand (cascade, 1000.0, 10.0, 1.0, BandType::flatTilt, 0, 96000.0), 4);
        // DC is pinned to 1e-6. The Nyquist end only needs to hold within 0.01 dB.
        EXPECT_NEAR (cascadeDb (cascade, 4, 0.0, 96000.0), -9.769494, 1e-6);
        EXPECT_NEAR (cascadeDb (cascade, 4, 48000.0, 96000.0), 8.410827, 0.01);

        // Between the outer shelves the level rises steadily with log frequency.
        double previous = -100.0;
        // Ratio steps of 1.1 from 100 Hz give 46 points below 8 kHz, and each must be strictly
        // louder than the one before.
        for (double f = 100.0; f < 8000.0; f *= 1.1)
        {
            const double level = cascadeDb (cascade, 4, f, 96000.0);
            EXPECT_GT (level, previous) << f;
            previous = level;
        }
    }

    TEST (FlatTopBand, PlateauWidthIsLimitedToHalfAnOctaveAndSixOctaves)
    {
        // Any q of 0.1 or less gives a half-width ratio of 8, three octaves each side and six in
        // all.
        EXPECT_DOUBLE_EQ (detail::flatTopHalfWidthRatio (0.1), 8.0);
        EXPECT_DOUBLE_EQ (detail::flatTopHalfWidthRatio (0.01), 8.0);
        // Any q of 10 or more gives 2^0.25, a quarter octave each side and half an octave in all.
        EXPECT_DOUBLE_EQ (detail::flatTopHalfWidthRatio (10.0), std::pow (2.0, 0.25));
        EXPECT_DOUBLE_EQ (detail::flatTopHalfWidthRatio (40.0), std::pow (2.0, 0.25));
        // Between the limits, q = 1 gives 2^(sqrt 2 / 2), about 1.63 on each side.
        EXPECT_NEAR (detail::flatTopHalfWidthRatio (1.0), std::pow (2.0, 1.41421356 / 2.0), 1e-12);

        // Six octaves at q = 0.1: half the gain at f/8 and 8 f, the full gain in the middle.
        SectionCascade cascade;
        // The flat top at q = 0.1 takes two sections, and its edges sit at 1000 / 8 = 125 Hz and
        // 1000 * 8 = 8 kHz.
        const int n = designBand (cascade, 1000.0, 9.0, 0.1, BandType::flatTop, 0, 96000.0);
        ASSERT_EQ (n, 2);
        EXPECT_NEAR (cascadeDb (cascade, n, 125.0, 96000.0), 4.5, 0.01);
        EXPECT_NEAR (cascadeDb (cascade, n, 8000.0, 96000.0), 4.5, 0.01);
        EXPECT_NEAR (cascadeDb (cascade, n, 1000.0, 96000.0), 9.0, 0.01);
        // Far outside the plateau the band returns exactly to 0 dB.
        EXPECT_NEAR (cascadeDb (cascade, n, 0.0, 96000.0), 0.0, 1e-9);
    }

    TEST (PassiveLoBand, NegativeGainBoostsNothingWhileTheDipFollowsQ)
    {
        struct Case
        {
            // q is the input, and dipDb is the level expected at 280 Hz for that q.
            double q, dipDb;
        };
        // The dip equals -q up to 10 dB: q = 0 gives none, and q = 25 still stops at -10 dB.
        for (const auto& c : { Case { 0.0, 0.0 }, Case { 4.0, -4.0 }, Case { 10.0, -10.0 }, Case { 25.0, -10.0 } })
        {
            SectionCascade cascade;
            const int n = designBand (cascade, 100.0, -8.0, c.q, BandType::passiveLo, 0, fs48);
            ASSERT_EQ (n, 2);
            // A negative gain leaves DC at 0 dB, so the cut setting adds no low boost.
            EXPECT_NEAR (cascadeDb (cascade, n, 0.0, fs48), 0.0, 1e-4) << c.q;
            EXPECT_NEAR (cascadeDb (cascade, n, 280.0, fs48), c.dipDb, 1e-3) << c.q;
        }

        SectionCascade boosted;
        designBand (boosted, 100.0, 8.0, 3.0, BandType::passiveLo, 0, fs48);
        // A positive gain reaches its full 8 dB at DC.
        EXPECT_NEAR (cascadeDb (boosted, 2, 0.0, fs48), 8.0, 1e-9);
    }

    // Type is a plain int so rows can hold BandType codes. Each row carries its own tolerance,
    // from exact centres to looser edge levels.
    struct LevelCase
    {
        const char* what;
        int type;
        double frequency, gainDb, q, evalHz, expectedDb, toleranceDb;
    };

    TEST (BandDesign, SimpleAndCompositeShapesHitTheirDefiningLevels)
    {
        // Each row gives the band, its design frequency, gain and q, then a probe frequency with
        // the expected level. For example, sword peaks at 1.35 times its gain, and a 12 dB tilt
        // sits at -6 dB at DC.
        const LevelCase cases[] = {
            { "sword centre", BandType::sword, 2000.0, 6.0, 1.0, 2000.0, 1.35 * 6.0, 1e-9 },
            { "passive hi+ ignores cuts", BandType::passiveHiBoost, 5000.0, -6.0, 1.0, 5000.0, 0.0, 1e-9 },
            { "passive hi+ centre", BandType::passiveHiBoost, 5000.0, 6.0, 1.0, 5000.0, 6.0, 1e-9 },
            { "passive hi- ignores boosts", BandType::passiveHiCut, 5000.0, 6.0, 1.0, 23999.0, 0.0, 1e-4 },
            { "passive hi- top", BandType::passiveHiCut, 3000.0, -6.0, 1.0, 24000.0, -6.0, 0.02 },
            { "punch bell centre", BandType::punchBell, 800.0, -9.0, 2.0, 800.0, -9.0, 1e-9 },
            { "punch LS 0 Hz", BandType::punchLowShelf, 200.0, 6.0, 1.0, 0.0, 6.0, 1e-9 },
            { "punch HS 0 Hz", BandType::punchHighShelf, 2000.0, 6.0, 1.0, 0.0, 0.0, 1e-9 },
            { "brit HP corner", BandType::britHighpass, 100.0, 0.0, 1.0, 100.0, -3.0103, 0.002 },
            { "brit LS 0 Hz", BandType::britLowShelf, 300.0, -10.0, 1.0, 0.0, -10.0, 1e-9 },
            { "brit bell centre", BandType::britBell, 300.0, 4.0, 1.0, 300.0, 4.0, 1e-9 },
            { "tilt 0 Hz", BandType::tilt, 1000.0, 12.0, 1.0, 0.0, -6.0, 1e-9 },
            { "tilt pivot", BandType::tilt, 1000.0, 12.0, 1.0, 1000.0, 0.0, 0.002 },
            { "band pass centre", BandType::bandPass, 3000.0, 0.0, 2.0, 3000.0, 0.0, 1e-9 },
        };

        for (const auto& c : cases)
        {
            SectionCascade cascade;
            // Slope 0 is passed for every row, since these types are checked for slope
            // independence separately.
            const int n = designBand (cascade, c.frequency, c.gainDb, c.q, c.type, 0, fs48);
            // A design of zero sections would leave nothing to measure, so that row stops here.
            ASSERT_GT (n, 0) << c.what;
            EXPECT_NEAR (cascadeDb (cascade, n, c.evalHz, fs48), c.expectedDb, c.toleranceDb) << c.what;
        }
    }

    TEST (BandDesign, NotchIsDesignedAtTheUnclampedFrequency)
    {
        SectionCascade cascade;
        // 10 Hz is below the 20 Hz clamp, and the notch must still land there, deeper than -120
        // dB.
        ASSERT_EQ (designBand (cascade, 10.0, 0.0, 2.0, BandType::notch, 0, fs48), 1);
        EXPECT_LT (cascadeDb (cascade, 1, 10.0, fs48), -120.0);
        // One octave up, at 20 Hz, the notch has already recovered to within 3 dB.
        EXPECT_GT (cascadeDb (cascade, 1, 20.0, fs48), -3.0);
    }

    TEST (BandDesign, AllpassIsFlatAndTurnsHalfACycleAtItsCentre)
    {
        SectionCascade cascade;
        ASSERT_EQ (designBand (cascade, 1500.0, 0.0, 0.7, BandType::allpass, 0, fs48), 1);
        for (const double f : { 0.0, 30.0, 1500.0, 9000.0, 24000.0 })
            EXPECT_NEAR (cascadeDb (cascade, 1, f, fs48), 0.0, 1e-12) << f;
        // Phase magnitude of pi at the centre means the allpass turns by half a cycle there.
        EXPECT_NEAR (std::abs (std::arg (cascadeResponse (cascade, 1, 1500.0, fs48))), pi, 1e-9);
    }

    TEST (BandDesign, CompositeShapesFollowTheirAnalogueReferences)
    {
        // At 96 kHz and below 5 kHz the matched sections sit on their analogue shapes; this ties each
        // composite recipe to the reference the FIR worker uses for it.
        const double fs = 96000.0;
        // The loop runs from tilt to the end of the codes, so it covers the composite types that
        // follow tilt in BandType.
        for (int type = BandType::tilt; type < BandType::count; ++type)
            for (const double g : { -8.0, 8.0 })
                for (const double q : { 0.5, 1.0, 3.0 })
                {
                    SectionCascade cascade;
                    const int n = designBand (cascade, 1000.0, g, q, type, 0, fs);
                    // Steps of 1.07 from 20 Hz to 5 kHz, where matched sections track their
                    // analogue shapes closely.
                    for (double f = 20.0; f < 5000.0; f *= 1.07)
                    {
                        const double digital = cascadeDb (cascade, n, f, fs);
                        const double analogue = testing::toDb (analogueBandResponse (fs, type, 1000.0, g, q, f));
                        // Deep stopband points are skipped only when both curves are below -40 dB.
                        // There, tiny absolute differences turn into large dB gaps.
                        if (digital < -40.0 && analogue < -40.0)
                            continue;
                        EXPECT_NEAR (digital, analogue, 0.1)
                            << "type " << type << " g " << g << " q " << q << " f " << f;
                    }
                }
    }

    TEST (BandDesign, BandPassIsTheBilinearImageOfItsAnalogueReference)
    {
        SectionCascade cascade;
        designBand (cascade, 7000.0, 0.0, 3.0, BandType::bandPass, 0, fs48);
        for (const double f : { 50.0, 1000.0, 7000.0, 15000.0, 23000.0 })
        {
            const auto digital = cascadeResponse (cascade, 1, f, fs48);
            const auto analogue = analogueBandResponse (fs48, BandType::bandPass, 7000.0, 0.0, 3.0, f);
            // The comparison uses the complex difference, so phase must agree as well as level, to
            // 1e-9.
            EXPECT_NEAR (std::abs (digital - analogue), 0.0, 1e-9) << f;
        }
    }

    TEST (BandDesign, SlopeAppliesOnlyToBellsShelvesAndCuts)
    {
        // Types from notch onward must ignore the slope index completely.
        for (int type = BandType::notch; type < BandType::count; ++type)
        {
            SectionCascade reference;
            const int n = designBand (reference, 900.0, 5.0, 2.0, type, Slope::db12, fs48);
            for (int slope = 0; slope < Slope::count; ++slope)
            {
                SectionCascade cascade;
                // Every slope must give the same section count and identical coefficients as the
                // db12 reference.
                ASSERT_EQ (designBand (cascade, 900.0, 5.0, 2.0, type, slope, fs48), n) << type;
                for (int i = 0; i < n; ++i)
                    EXPECT_TRUE (testing::sameValues (cascade.sections[(size_t) i], reference.sections[(size_t) i]))
                        << type << " " << slope;
            }
        }
    }

    TEST (BandDesign, UnknownTypeCodesDesignNothing)
    {
        // -1 and 21 lie just outside the codes 0 to 20, and 99 lies far outside.
        for (const int type : { -1, 21, 99 })
        {
            SectionCascade cascade;
            cascade.sections[0] = testing::sentinelSection();
            // The count is preset to 5 so the test can show that a rejected design leaves it
            // alone.
            cascade.count = 5;
            EXPECT_EQ (designBand (cascade, 1000.0, 6.0, 1.0, type, 0, fs48), 0) << type;
            EXPECT_TRUE (testing::sameValues (cascade.sections[0], testing::sentinelSection()));
            EXPECT_EQ (cascade.count, 5);
        }
    }

    TEST (BandDesign, RedesignKeepsTheRunningState)
    {
        SectionCascade cascade;
        for (auto& s : cascade.sections)
            s = testing::sentinelSection();

        // A db96 low cut designs eight sections, so eight sentinel slots are overwritten.
        const int n = designBand (cascade, 1000.0, 0.0, 1.0, BandType::lowCut, Slope::db96, fs48);
        for (int i = 0; i < n; ++i)
        {
            // Every designed slot gets new coefficients but keeps the sentinel's running state.
            EXPECT_EQ (cascade.sections[(size_t) i].s1, 3.0);
            EXPECT_EQ (cascade.sections[(size_t) i].s2, -4.0);
        }
    }

    TEST (GlobalTilt, HalvesTheTiltEitherSideOf650Hz)
    {
        // One negative and one positive tilt show that both signs are mirrored.
        for (const double t : { -6.0, 10.0 })
        {
            SectionCascade cascade;
            // The global tilt always takes two sections.
            ASSERT_EQ (designGlobalTilt (cascade, t, 96000.0), 2);
            // With t = 10, DC sits at -5 dB, 650 Hz at 0 dB and Nyquist at +5 dB.
            EXPECT_NEAR (cascadeDb (cascade, 2, 0.0, 96000.0), -t / 2.0, 1e-9);
            EXPECT_NEAR (cascadeDb (cascade, 2, 650.0, 96000.0), 0.0, 0.002);
            EXPECT_NEAR (cascadeDb (cascade, 2, 48000.0, 96000.0), t / 2.0, 0.01);
        }
    }
} // namespace
} // namespace corvo::design
