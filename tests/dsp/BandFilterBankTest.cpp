/*
 * Drives BandFilterBank through BandBankFixture and checks each band's designed cascades against
 * designBand, along with its filter states and its settling flag. Every test sets parameters and
 * context fields first, then calls prepare, then advances with update or settle. A change made
 * between two updates is therefore seen by the next one. The suites cover switching a band on and
 * off, the amount and its gain clamps, offsets from context.dynGainDb, ramps turned mid-way, which
 * moves clear running states, the natural-phase kernel mask and non-finite parameter values.
 */
#include "BandBankFixture.h"

#include "design/BandTypes.h"

#include <array>
#include <limits>
#include <ostream>

namespace corvo
{
namespace
{
    using namespace corvo::testing;
    namespace BandType = design::BandType;
    namespace Slope = design::Slope;

    // Every test works on band index 5 at 1 kHz and Q 2, so expectations can pass these same
    // values to designBand.
    constexpr int band = 5;
    constexpr float f0 = 1000.0f;
    constexpr float q0 = 2.0f;

    //==============================================================================
    struct SwitchCase
    {
        const char* what;
        int type;
        int slope;
        float gainDb;
        // Percent the amount parameter is set to; the expectations apply it only where
        // design::hasGain is true for the type.
        float amountPercent;
        // Samples per update; with a 1440-sample (30 ms) ramp, 480 ends the ramp exactly on the
        // third block while 64, 256, 512 and 1000 end it inside a block.
        int blockSize;
    };

    // Lets gtest print the case by its label instead of dumping the struct's bytes.
    void PrintTo (const SwitchCase& c, std::ostream* os)
    {
        *os << c.what;
    }

    class BandSwitching : public BandBankFixture, public ::testing::WithParamInterface<SwitchCase>
    {
    };

    // The band starts off, and one update must build no sections; then it is switched on. A gain
    // type expects gainDb × amount/100 × the fraction of the ramp done. For +6 dB at 100 % in
    // blocks of 64 that is 6 × 64/1440 ≈ 0.27 dB after block 1 and the full 6 dB from block 23 on.
    // Other types expect their full design from block 1. The loop runs one block past rampBlocks
    // to check that the final value holds.
    TEST_P (BandSwitching, GainTypesFadeInFromZeroOver30msAndOthersAppearAtOnce)
    {
        const auto& c = GetParam();
        params.set ("amount", c.amountPercent);
        setBand (band, c.type, f0, c.gainDb, q0, c.slope, false);
        prepare();
        update (c.blockSize);
        ASSERT_EQ (bank->sectionCount (band), 0);

        params.setBand (band, "on", 1.0f);
        const auto fades = design::hasGain (c.type);
        const auto scale = fades ? c.amountPercent / 100.0 : 1.0;

        // Frequency and Q are in place from the first block; only the gain moves.
        for (int k = 1; k <= rampBlocks (c.blockSize) + 1; ++k)
        {
            update (c.blockSize);
            const auto expectedGain = c.gainDb * scale * (fades ? rampDone (k, c.blockSize) : 1.0);
            SCOPED_TRACE (::testing::Message() << "block " << k);
            expectDesignedAs (band, c.type, f0, expectedGain, q0, c.slope);
        }
    }

    // The band settles fully on and is then switched off. Types without gain must be gone after
    // one update. Gain types ramp from gainDb × amount/100 to 0 dB. Flat tilt +4 dB at 150 %
    // starts at 6 dB and, in blocks of 512, expects 6 × (1 − 512/1440) ≈ 3.87 dB after block 1 and
    // 0 dB after block 3. Its sections are dropped only on the update after that.
    TEST_P (BandSwitching, GainTypesFadeOutToZeroOver30msAndOthersLeaveAtOnce)
    {
        const auto& c = GetParam();
        params.set ("amount", c.amountPercent);
        setBand (band, c.type, f0, c.gainDb, q0, c.slope);
        prepare();
        settle();

        params.setBand (band, "on", 0.0f);
        const auto scale = c.amountPercent / 100.0;

        if (! design::hasGain (c.type))
        {
            update (c.blockSize);
            EXPECT_EQ (bank->sectionCount (band), 0);
            return;
        }

        for (int k = 1; k <= rampBlocks (c.blockSize); ++k)
        {
            update (c.blockSize);
            SCOPED_TRACE (::testing::Message() << "block " << k);
            expectDesignedAs (band, c.type, f0, c.gainDb * scale * (1.0 - rampDone (k, c.blockSize)), q0, c.slope);
        }

        update (c.blockSize);
        EXPECT_EQ (bank->sectionCount (band), 0);
    }

    // Cases span several types, slopes up to brickwall, amounts of 0 to 150 % and blocks of 64 to
    // 1000 samples; whether a case fades is decided at run time by design::hasGain, not listed
    // here.
    INSTANTIATE_TEST_SUITE_P (
        TypesAndBlocks, BandSwitching,
        ::testing::Values (
            SwitchCase { "bell +6 dB, blocks of 64", BandType::bell, Slope::db12, 6.0f, 100.0f, 64 },
            SwitchCase { "bell +6 dB at amount 50 %", BandType::bell, Slope::db12, 6.0f, 50.0f, 480 },
            SwitchCase { "steep bell -9 dB, blocks of 1000", BandType::bell, Slope::db48, -9.0f, 100.0f, 1000 },
            SwitchCase { "low shelf +6 dB 24 dB/oct", BandType::lowShelf, Slope::db24, 6.0f, 100.0f, 256 },
            SwitchCase { "flat tilt +4 dB", BandType::flatTilt, Slope::db12, 4.0f, 150.0f, 512 },
            SwitchCase { "low cut 24 dB/oct", BandType::lowCut, Slope::db24, 0.0f, 100.0f, 64 },
            SwitchCase { "high cut brickwall", BandType::highCut, Slope::brickwall, 0.0f, 100.0f, 512 },
            SwitchCase { "notch", BandType::notch, Slope::db12, 0.0f, 100.0f, 64 },
            SwitchCase { "band pass at amount 0 %", BandType::bandPass, Slope::db12, 5.0f, 0.0f, 64 }));

    //==============================================================================
    struct GainCase
    {
        const char* what;
        float amountPercent;
        float gainDb;
        // Dynamic offset written to context.dynGainDb for the band before prepare.
        float offsetDb;
        double designedDb;
    };

    void PrintTo (const GainCase& c, std::ostream* os)
    {
        *os << c.what;
    }

    class BandGainScaling : public BandBankFixture, public ::testing::WithParamInterface<GainCase>
    {
    };

    // The static gain is amount × gainDb held to ±24 dB, and only then is the offset added, with
    // the sum held to ±42 dB. Traced: 200 % of +18 dB is 36, held at 24, and a 10 dB offset gives
    // 34. At 100 %, +18 plus 30 is 48, held at 42. A 0.02 dB offset on the held 24 gives 24.02, so
    // the static clamp does not absorb it.
    TEST_P (BandGainScaling, TheAmountScalesTheGainWithinItsClampBeforeTheOffsetIsAdded)
    {
        const auto& c = GetParam();
        params.set ("amount", c.amountPercent);
        setBand (band, BandType::bell, f0, c.gainDb, q0);
        context.dynGainDb[(size_t) band] = c.offsetDb;
        prepare();
        settle();

        // The matched bell is exactly its gain at its frequency.
        EXPECT_NEAR (cascadeDb (bank->cascade (band, 0), f0, fs), c.designedDb, 1e-6);
        // The recorded offset is the requested one even when the sum is clamped: the ±42 dB cases
        // record 30 dB though only 24 of it applies.
        EXPECT_EQ (bank->lastAppliedOffsetDb (band), c.offsetDb);
    }

    INSTANTIATE_TEST_SUITE_P (
        AmountAndOffset, BandGainScaling,
        ::testing::Values (GainCase { "amount 100 %", 100.0f, 6.0f, 0.0f, 6.0 },
                           GainCase { "amount 50 %", 50.0f, 6.0f, 0.0f, 3.0 },
                           GainCase { "amount 0 %", 0.0f, 18.0f, 0.0f, 0.0 },
                           GainCase { "amount 200 % of +18 dB holds at +24 dB", 200.0f, 18.0f, 0.0f, 24.0 },
                           GainCase { "amount 200 % of -18 dB holds at -24 dB", 200.0f, -18.0f, 0.0f, -24.0 },
                           GainCase { "a small offset does not lift the static clamp", 200.0f, 18.0f, 0.02f, 24.02 },
                           GainCase { "an offset of +10 dB adds to the held +24 dB", 200.0f, 18.0f, 10.0f, 34.0 },
                           GainCase { "an offset of -10 dB adds to the held -24 dB", 200.0f, -18.0f, -10.0f, -34.0 },
                           GainCase { "static plus offset holds at +42 dB", 100.0f, 18.0f, 30.0f, 42.0 },
                           GainCase { "static plus offset holds at -42 dB", 100.0f, -18.0f, -30.0f, -42.0 }));

    //==============================================================================
    class BandFilterBankTest : public BandBankFixture
    {
    };

    // The amount moves to 50 % on a settled +6 dB bell (6 dB at the default amount), so the gain
    // ramps from 6 to 3 dB. At block 23, 23 × 64 = 1472 passes 1440 samples, so the final 3 dB is
    // checked too.
    TEST_F (BandFilterBankTest, AnAmountChangeReachesTheBandsIncludingItsFinalValue)
    {
        setBand (band, BandType::bell, f0, 6.0f, q0);
        prepare();
        settle();

        params.set ("amount", 50.0f);
        for (int k = 1; k <= rampBlocks (64); ++k)
        {
            update (64);
            EXPECT_NEAR (cascadeDb (bank->cascade (band, 0), f0, fs), 6.0 * (1.0 - 0.5 * rampDone (k, 64)), 1e-4)
                << "block " << k;
        }
    }

    // Blocks of 480 are a third of the 1440-sample ramp: moving from +6 to −6 dB leaves 6 − 12/3 =
    // 2 dB after one block.
    TEST_F (BandFilterBankTest, AMovedGainRampsOver30msFromWhereItWas)
    {
        setBand (band, BandType::bell, f0, 6.0f, q0);
        prepare();
        settle();

        params.setBand (band, "gain", -6.0f);
        update (480);
        expectDesignedAs (band, BandType::bell, f0, 2.0, q0, Slope::db12);

        // Turned back mid-ramp: the new ramp starts from +2 dB, not from either end.
        params.setBand (band, "gain", 8.0f);
        update (480);
        // From +2 toward +8 the new ramp spans 6 dB over a full 30 ms, so one block adds 2 dB; two
        // more blocks reach 8 dB.
        expectDesignedAs (band, BandType::bell, f0, 2.0 + 6.0 / 3.0, q0, Slope::db12);
        update (480, 2);
        expectDesignedAs (band, BandType::bell, f0, 8.0, q0, Slope::db12);
    }

    // A gain ramp of 23 blocks of 64 reports settling on blocks 1 to 22 and stops on block 23,
    // where it lands. A fade-out reports settling on all 23 blocks. Only the next update, which
    // drops the sections, clears the flag.
    TEST_F (BandFilterBankTest, TheBankReportsSettlingUntilTheLastRampHasLandedAndTheLastFadeIsGone)
    {
        setBand (band, BandType::bell, f0, 6.0f, q0);
        prepare();
        settle();
        EXPECT_FALSE (bank->isSettling());

        params.setBand (band, "gain", 3.0f);
        for (int k = 1; k < rampBlocks (64); ++k)
        {
            update (64);
            EXPECT_TRUE (bank->isSettling()) << "gain ramp, block " << k;
        }
        update (64);
        EXPECT_FALSE (bank->isSettling());

        params.setBand (band, "on", 0.0f);
        for (int k = 1; k <= rampBlocks (64); ++k)
        {
            update (64);
            EXPECT_TRUE (bank->isSettling()) << "fade-out, block " << k;
        }
        update (64);
        EXPECT_EQ (bank->sectionCount (band), 0);
        EXPECT_FALSE (bank->isSettling());
    }

    //==============================================================================
    struct StateCase
    {
        const char* what;
        const char* parameter;
        float value;
        // Whether both channels' states must be zero after the move, rather than equal to what
        // they were.
        bool clears;
    };

    void PrintTo (const StateCase& c, std::ostream* os)
    {
        *os << c.what;
    }

    class BandStates : public BandBankFixture, public ::testing::WithParamInterface<StateCase>
    {
    };

    // runNoiseThrough fills the states, then the first section of each channel is captured. One
    // parameter moves and one update runs with no audio in between, so any change in s1 or s2
    // comes from the update itself. Routing changes through chan must zero the states, while gain,
    // frequency, slope and type moves must keep them bit for bit.
    TEST_P (BandStates, OnlyANewRoutingRestartsARunningBand)
    {
        const auto& c = GetParam();
        setBand (band, BandType::bell, f0, 6.0f, q0);
        prepare();
        settle();
        runNoiseThrough (band);
        const std::array<design::BiquadSection, 2> before { bank->cascade (band, 0).sections[0],
                                                            bank->cascade (band, 1).sections[0] };

        params.setBand (band, c.parameter, c.value);
        update (64);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& after = bank->cascade (band, channel);
            if (c.clears)
            {
                EXPECT_TRUE (statesCleared (after)) << "channel " << channel;
            }
            else
            {
                // Keeps the equality checks from passing on states that were zero to begin with.
                EXPECT_NE (after.sections[0].s1, 0.0) << "channel " << channel;
                EXPECT_EQ (after.sections[0].s1, before[(size_t) channel].s1) << "channel " << channel;
                EXPECT_EQ (after.sections[0].s2, before[(size_t) channel].s2) << "channel " << channel;
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (
        ParameterMoves, BandStates,
        ::testing::Values (StateCase { "Stereo to Side", "chan", 2.0f, true },
                           StateCase { "Stereo to Mid", "chan", 1.0f, true },
                           StateCase { "gain moved", "gain", -3.0f, false },
                           StateCase { "frequency moved", "freq", 3000.0f, false },
                           StateCase { "slope made steeper", "slope", (float) Slope::db48, false },
                           StateCase { "type changed", "type", (float) BandType::lowShelf, false }));

    // The band is switched off and on again in consecutive updates after its states were filled;
    // both channels must then run from zeroed states.
    TEST_F (BandFilterBankTest, ABandSwitchedOnAgainStartsFromClearedStates)
    {
        setBand (band, BandType::lowCut, 200.0f, 0.0f, 0.7f, Slope::db48);
        prepare();
        settle();
        runNoiseThrough (band);

        params.setBand (band, "on", 0.0f);
        update (64);
        params.setBand (band, "on", 1.0f);
        update (64);

        EXPECT_TRUE (statesCleared (bank->cascade (band, 0)));
        EXPECT_TRUE (statesCleared (bank->cascade (band, 1)));
    }

    //==============================================================================
    struct OffsetCase
    {
        const char* what;
        float fromDb;
        float toDb;
        // Whether the step from fromDb to toDb must change the band's coefficients.
        bool redesigns;
    };

    void PrintTo (const OffsetCase& c, std::ostream* os)
    {
        *os << c.what;
    }

    class BandOffsets : public BandBankFixture, public ::testing::WithParamInterface<OffsetCase>
    {
    };

    // Steps of 0.005 and 0.008 dB are ignored, and 0.02 dB up or down redesigns. Returning to
    // exactly 0 dB redesigns even from 0.005 dB. An ignored step keeps the old recorded offset and
    // the old response at f0, such as 6 + 3 = 9 dB in the 3 to 3.008 case.
    TEST_P (BandOffsets, ABandAtRestIsRedesignedOnlyWhenItsOffsetMovesMoreThanAHundredthOfADecibel)
    {
        const auto& c = GetParam();
        setBand (band, BandType::bell, f0, 6.0f, q0);
        context.dynGainDb[(size_t) band] = c.fromDb;
        prepare();
        settle();
        const auto before = bank->cascade (band, 0);

        context.dynGainDb[(size_t) band] = c.toDb;
        update (64);

        EXPECT_EQ (! sameCoefficients (before, bank->cascade (band, 0)), c.redesigns);
        EXPECT_EQ (bank->lastAppliedOffsetDb (band), c.redesigns ? c.toDb : c.fromDb);
        EXPECT_NEAR (cascadeDb (bank->cascade (band, 0), f0, fs), 6.0 + bank->lastAppliedOffsetDb (band), 1e-6);
    }

    INSTANTIATE_TEST_SUITE_P (OffsetSteps, BandOffsets,
                              ::testing::Values (OffsetCase { "0 to 0.005 dB is ignored", 0.0f, 0.005f, false },
                                                 OffsetCase { "0 to 0.02 dB redesigns", 0.0f, 0.02f, true },
                                                 OffsetCase { "3 to 3.008 dB is ignored", 3.0f, 3.008f, false },
                                                 OffsetCase { "3 to 2.98 dB redesigns", 3.0f, 2.98f, true },
                                                 OffsetCase { "back to exactly 0 from 0.005 dB redesigns", 0.005f, 0.0f,
                                                              true }));

    // clearForModeSwitch zeroes the states at once but keeps the recorded 6 dB offset and the 12
    // dB design. Only the next update, seeing the offset at 0, redesigns the band to its static 6
    // dB.
    TEST_F (BandFilterBankTest, AfterAModeSwitchTheOffsetBakedIntoABandIsDesignedOut)
    {
        setBand (band, BandType::bell, f0, 6.0f, q0);
        context.dynGainDb[(size_t) band] = 6.0f;
        prepare();
        settle();
        runNoiseThrough (band);
        ASSERT_NEAR (cascadeDb (bank->cascade (band, 0), f0, fs), 12.0, 1e-6);

        // The pipeline clears the dynamic offsets along with the band states.
        bank->clearForModeSwitch();
        context.dynGainDb[(size_t) band] = 0.0f;
        EXPECT_TRUE (statesCleared (bank->cascade (band, 0)) && statesCleared (bank->cascade (band, 1)));
        EXPECT_EQ (bank->lastAppliedOffsetDb (band), 6.0f);

        update (64);
        EXPECT_NEAR (cascadeDb (bank->cascade (band, 0), f0, fs), 6.0, 1e-6);
        EXPECT_EQ (bank->lastAppliedOffsetDb (band), 0.0f);
    }

    // Switching off and zeroing the offset in the same step still fades from 6 + 6 = 12 dB. That
    // gives 12 × (1 − 64/1440) ≈ 11.47 dB after block 1 and 0 dB at block 23. The band and its
    // recorded offset are cleared on the update after that.
    TEST_F (BandFilterBankTest, ADynamicBandSwitchedOffFadesOutFromItsStaticGainPlusItsOffset)
    {
        setBand (band, BandType::bell, f0, 6.0f, q0);
        context.dynGainDb[(size_t) band] = 6.0f;
        prepare();
        settle();

        // Switched off, the band is no longer dynamic and its detector reports no offset.
        params.setBand (band, "on", 0.0f);
        context.dynGainDb[(size_t) band] = 0.0f;
        for (int k = 1; k <= rampBlocks (64); ++k)
        {
            update (64);
            EXPECT_NEAR (cascadeDb (bank->cascade (band, 0), f0, fs), 12.0 * (1.0 - rampDone (k, 64)), 1e-4)
                << "block " << k;
        }

        update (64);
        EXPECT_EQ (bank->sectionCount (band), 0);
        EXPECT_EQ (bank->lastAppliedOffsetDb (band), 0.0f);
    }

    //==============================================================================
    TEST_F (BandFilterBankTest, InNaturalPhaseABandSwitchedOnStaysSilentUntilTheKernelIncludesIt)
    {
        // In natural phase a band joins only once its bit is in context.iirBandMask, so 50 blocks
        // with an empty mask build nothing.
        context.phaseMode = PhaseMode::naturalPhase;
        setBand (band, BandType::bell, f0, 6.0f, q0);
        prepare();

        update (64, 50);
        EXPECT_EQ (bank->sectionCount (band), 0);

        // Bit 5, value 32; once it is set, the next update starts the normal fade-in at 6 ×
        // 64/1440 ≈ 0.27 dB.
        context.iirBandMask = 1u << band;
        update (64);
        expectDesignedAs (band, BandType::bell, f0, 6.0 * rampDone (1, 64), q0, Slope::db12);
    }

    TEST_F (BandFilterBankTest, InNaturalPhaseABandSwitchedOffKeepsItsDesignUntilTheKernelDropsIt)
    {
        context.phaseMode = PhaseMode::naturalPhase;
        context.iirBandMask = 1u << band;
        setBand (band, BandType::lowShelf, f0, 6.0f, q0, Slope::db24);
        prepare();
        settle();

        // The type follows the kernel in place too: the shelf it holds, not the bell just chosen.
        params.setBand (band, "on", 0.0f);
        params.setBand (band, "type", (float) BandType::bell);
        // With the bit still set, 50 blocks after switching off keep the full 6 dB shelf.
        update (64, 50);
        expectDesignedAs (band, BandType::lowShelf, f0, 6.0, q0, Slope::db24);

        // Dropping the bit starts the fade-out of the held shelf: 6 × (1 − 64/1440) ≈ 5.73 dB
        // after one block.
        context.iirBandMask = 0;
        update (64);
        expectDesignedAs (band, BandType::lowShelf, f0, 6.0 * (1.0 - rampDone (1, 64)), q0, Slope::db24);
    }

    TEST_F (BandFilterBankTest, OutsideNaturalPhaseTheKernelMaskIsIgnored)
    {
        context.phaseMode = PhaseMode::linearPhase;
        context.iirBandMask = 0;
        setBand (band, BandType::notch, f0, 0.0f, q0);
        prepare();
        update (64);
        expectDesignedAs (band, BandType::notch, f0, 0.0, q0, Slope::db12);
    }

    // A NaN gain, an infinite frequency and a NaN amount are written after settling. Once settled
    // again, the band must match a 0 dB bell at its entry in defaultBandFrequencies, with Q
    // unchanged.
    TEST_F (BandFilterBankTest, CorruptParameterValuesReadAsTheirDefaults)
    {
        setBand (band, BandType::bell, f0, 6.0f, q0);
        prepare();
        settle();

        params.setBand (band, "gain", std::numeric_limits<float>::quiet_NaN());
        params.setBand (band, "freq", std::numeric_limits<float>::infinity());
        params.set ("amount", std::numeric_limits<float>::quiet_NaN());
        settle();

        expectDesignedAs (band, BandType::bell, defaultBandFrequencies[(size_t) band], 0.0, q0, Slope::db12);
    }

} // namespace
} // namespace corvo
