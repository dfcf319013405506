/*
 * Checks the passive filter by comparing its running section with a fresh
 * design::designPassiveSection for the knob values the parameters ask for. Each test prepares the
 * filter and then calls update once per 441-sample block, which is 10 ms at 44.1 kHz, so a knob
 * ramp advances block by block. Responses are compared in dB, and processing is checked on an
 * impulse pushed through each channel in place.
 */
#include "FilterTestParameters.h"
#include "FilterTestSignals.h"

#include "dsp/BandSmoothing.h"
#include "dsp/PassiveFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvo
{
namespace
{
    using namespace corvo::testing;

    constexpr double fs = 44100.0;
    constexpr int blockSize = 441;

    class PassiveFilterTest : public ::testing::Test
    {
    protected:
        FilterTestParameters params;
        PassiveFilter passive;
        // Whole blocks needed to finish a knob ramp, rounded up. A ramp of 1323 samples (30 ms)
        // gives (1323 + 440) / 441 = 3 blocks.
        const int rampBlocks = (bandRampSamples (fs) + blockSize - 1) / blockSize;

        void SetUp() override
        {
            // requested() mirrors these values. It takes the low frequency and the attenuation
            // selector, which are left unset here, as 1.
            params.set ("pultec", 1.0f);
            params.set ("plLowBoost", 6.0f);
            params.set ("plLowAtten", 3.0f);
            params.set ("plHighBoost", 4.0f);
            params.set ("plHighQ", 7.0f);
            params.set ("plHighAtten", 2.0f);
            params.set ("plHighFreq", 4.0f);
        }

        // Each call hands the filter the current parameter values for one block, so a ramp moves
        // by one block's worth per call.
        void update (int blocks = 1)
        {
            for (int i = 0; i < blocks; ++i)
                passive.update (params.pointers(), blockSize);
        }

        /** The settings the parameters ask for, with the knobs at rest. */
        design::PassiveSettings requested (double lowBoost, int lowFreq = 1) const
        {
            design::PassiveSettings s;
            s.lowBoost = lowBoost;
            s.lowAtten = 3.0;
            s.highBoost = 4.0;
            s.bandwidth = 7.0;
            s.highAtten = 2.0;
            s.lowFreq = lowFreq;
            s.highFreq = 4;
            s.attenSel = 1;
            return s;
        }

        /** The running section has the response of a fresh design for `settings`. */
        void expectDesignedAs (const design::PassiveSettings& settings, double toleranceDb = 1e-6)
        {
            // Designs the expected section from scratch and compares magnitudes in dB at six
            // frequencies from 20 Hz to 18 kHz.
            design::PassiveSection expected;
            design::designPassiveSection (settings, fs, expected);
            for (const double f : { 20.0, 60.0, 200.0, 1000.0, 10000.0, 18000.0 })
                EXPECT_NEAR (toDb (design::passiveSectionResponse (passive.section(), f, fs)),
                             toDb (design::passiveSectionResponse (expected, f, fs)), toleranceDb)
                    << f << " Hz";
        }

        bool allStatesCleared() const
        {
            for (const auto& f : passive.section().channels)
                for (const auto* s : { &f.boostLowpass, &f.attenLowpass, &f.highPeak, &f.divider, &f.highCut })
                    if (s->s1 != 0.0 || s->s2 != 0.0)
                        return false;
            return true;
        }

        // Drives both channels with the repeating pattern -2, -1, 0, 1, 2 so that the sub-filters
        // are left with state. The buffer is refilled per channel because process works in place.
        void runNoise()
        {
            std::vector<double> x (64);
            for (int channel = 0; channel < 2; ++channel)
            {
                for (size_t n = 0; n < x.size(); ++n)
                    x[n] = (double) (n % 5) - 2.0;
                passive.process (x.data(), channel, (int) x.size());
            }
        }
    };

    TEST_F (PassiveFilterTest, SwitchedOnItEngagesWithTheDesignOfItsKnobs)
    {
        params.set ("pultec", 0.0f);
        passive.prepare (fs, params.pointers());
        update();
        EXPECT_FALSE (passive.isEngaged());

        params.set ("pultec", 1.0f);
        update();
        EXPECT_TRUE (passive.isEngaged());
        expectDesignedAs (requested (6.0));

        params.set ("pultec", 0.0f);
        update();
        EXPECT_FALSE (passive.isEngaged());
    }

    TEST_F (PassiveFilterTest, AMovedKnobRampsOver30msAndAChoiceTakesEffectAtOnce)
    {
        passive.prepare (fs, params.pointers());
        update();

        params.set ("plLowBoost", 9.0f);
        update();
        // After one block the low boost has moved one rampBlocks-th of its 3 dB step, for example
        // to 7 dB when the ramp takes 3 blocks. The check allows 1e-4 dB.
        expectDesignedAs (requested (6.0 + 3.0 / rampBlocks), 1e-4);
        // The remaining blocks finish the ramp and land on the 9 dB design.
        update (rampBlocks - 1);
        expectDesignedAs (requested (9.0));

        // The low frequency is a choice, not a ramped knob, so one update gives the lowFreq 3
        // design outright.
        params.set ("plLowFreq", 3.0f);
        update();
        expectDesignedAs (requested (9.0, 3));
    }

    TEST_F (PassiveFilterTest, APhaseModeSwitchReengagesItFromClearedStates)
    {
        passive.prepare (fs, params.pointers());
        update();
        runNoise();
        // Without states left non-zero by the noise, the cleared check below would prove nothing.
        ASSERT_FALSE (allStatesCleared());

        // Clearing disengages the filter until the next update. That update re-engages it with
        // zeroed states and the same design.
        passive.clearForModeSwitch();
        EXPECT_FALSE (passive.isEngaged());
        update();
        EXPECT_TRUE (passive.isEngaged());
        EXPECT_TRUE (allStatesCleared());
        expectDesignedAs (requested (6.0));
    }

    TEST_F (PassiveFilterTest, TheProcessedImpulseHasTheSectionsResponseOnBothChannels)
    {
        passive.prepare (fs, params.pointers());
        update();

        for (int channel = 0; channel < 2; ++channel)
        {
            // The measured spectrum of a 65536-sample impulse must match the section's complex
            // response within 1e-9 on each channel.
            auto x = impulse (1 << 16);
            passive.process (x.data(), channel, (int) x.size());
            for (const double f : { 20.0, 100.0, 1000.0, 8000.0, 16000.0 })
            {
                const auto designed = design::passiveSectionResponse (passive.section(), f, fs);
                EXPECT_LT (std::abs (measuredResponse (x, f, fs) - designed), 1e-9) << f << " Hz, channel " << channel;
            }
        }
    }

    TEST_F (PassiveFilterTest, DisengagedItLeavesTheSignalUntouched)
    {
        params.set ("pultec", 0.0f);
        passive.prepare (fs, params.pointers());
        update();

        // With the switch off, process must leave the impulse unchanged bit for bit.
        auto x = impulse (256);
        const auto untouched = x;
        passive.process (x.data(), 0, (int) x.size());
        EXPECT_EQ (x, untouched);
    }

} // namespace
} // namespace corvo
