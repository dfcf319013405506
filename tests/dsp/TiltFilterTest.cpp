/*
 * Tests TiltFilter against designGlobalTilt. The fixture holds parameters, the filter and helpers:
 * one updates once per 480-sample block, one compares both channels' cascades with a fresh design,
 * and one pushes a short repeating sequence through both channels to fill filter states. prepare
 * comes first. Tilt changes then ramp across update calls over bandRampSamples, which takes
 * rampBlocks blocks.
 */
#include "FilterTestParameters.h"
#include "FilterTestSignals.h"

#include "design/GlobalTilt.h"
#include "dsp/BandSmoothing.h"
#include "dsp/TiltFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace corvo
{
namespace
{
    using namespace corvo::testing;

    constexpr double fs = 48000.0;
    constexpr int blockSize = 480;

    class TiltFilterTest : public ::testing::Test
    {
    protected:
        FilterTestParameters params;
        TiltFilter tilt;
        // Ramp length in whole blocks, rounded up: a 1440-sample ramp gives (1440 + 479) / 480 =
        // 3.
        const int rampBlocks = (bandRampSamples (fs) + blockSize - 1) / blockSize;

        void update (int blocks = 1)
        {
            for (int i = 0; i < blocks; ++i)
                tilt.update (params.pointers(), blockSize);
        }

        /** Both channels run the tilt design for tiltDb. */
        void expectDesignedFor (double tiltDb)
        {
            design::SectionCascade expected;
            // The designer's return value sets how many sections are live.
            expected.count = design::designGlobalTilt (expected, tiltDb, fs);
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_TRUE (sameCoefficients (tilt.cascade (channel), expected)) << "channel " << channel;
        }

        void runNoise()
        {
            std::vector<double> x (64);
            for (int channel = 0; channel < 2; ++channel)
            {
                for (size_t n = 0; n < x.size(); ++n)
                    x[n] = (double) (n % 5) - 2.0;
                tilt.process (x.data(), channel, (int) x.size());
            }
        }
    };

    TEST_F (TiltFilterTest, ATiltFromZeroSwitchesOnFromSilenceAndRampsOver30ms)
    {
        tilt.prepare (fs, params.pointers());
        update();
        EXPECT_FALSE (tilt.isActive());

        params.set ("tilt", 6.0f);
        for (int k = 1; k <= rampBlocks; ++k)
        {
            update();
            ASSERT_TRUE (tilt.isActive());
            // The designed tilt ramps linearly with samples elapsed, reaching 6 dB at the last
            // block.
            expectDesignedFor (6.0 * std::min (1.0, (double) (k * blockSize) / bandRampSamples (fs)));
        }

        // The bottom sits at -tilt/2 and the top at +tilt/2.
        EXPECT_NEAR (cascadeDb (tilt.cascade (0), 20.0, fs), -3.0, 0.05);
        EXPECT_NEAR (cascadeDb (tilt.cascade (0), 20000.0, fs), 3.0, 0.05);
    }

    TEST_F (TiltFilterTest, ATiltReturnedToZeroRunsUntilItRestsThenStopsWithClearedStates)
    {
        params.set ("tilt", -4.0f);
        tilt.prepare (fs, params.pointers());
        ASSERT_TRUE (tilt.isActive());
        expectDesignedFor (-4.0);
        runNoise();

        params.set ("tilt", 0.0f);
        // Stays active through all but the last ramp block; the final update at rest switches it
        // off and clears both channels' states.
        for (int k = 1; k < rampBlocks; ++k)
        {
            update();
            EXPECT_TRUE (tilt.isActive()) << "block " << k;
        }

        update();
        EXPECT_FALSE (tilt.isActive());
        EXPECT_TRUE (statesCleared (tilt.cascade (0)) && statesCleared (tilt.cascade (1)));
    }

    TEST_F (TiltFilterTest, AnInactiveTiltLeavesTheSignalUntouchedAndAnActiveOneIsItsDesign)
    {
        tilt.prepare (fs, params.pointers());
        update();
        // An inactive tilt leaves a 32768-sample impulse bit-identical.
        auto x = impulse (1 << 15);
        const auto untouched = x;
        tilt.process (x.data(), 1, (int) x.size());
        EXPECT_EQ (x, untouched);

        params.set ("tilt", 5.0f);
        update (rampBlocks);
        tilt.process (x.data(), 1, (int) x.size());
        for (const double f : { 20.0, 650.0, 5000.0, 20000.0 })
        {
            const auto designed = design::cascadeResponse (tilt.cascade (1), tilt.cascade (1).count, f, fs);
            // The processed impulse's measured response matches the cascade within 1e-9 at each
            // frequency.
            EXPECT_LT (std::abs (measuredResponse (x, f, fs) - designed), 1e-9) << f << " Hz";
        }
    }

    TEST_F (TiltFilterTest, APhaseModeSwitchClearsTheStatesAndKeepsTheDesign)
    {
        params.set ("tilt", 3.0f);
        tilt.prepare (fs, params.pointers());
        runNoise();

        // Only states are cleared; design and active flag stay.
        tilt.clearForModeSwitch();
        EXPECT_TRUE (statesCleared (tilt.cascade (0)) && statesCleared (tilt.cascade (1)));
        EXPECT_TRUE (tilt.isActive());
        expectDesignedFor (3.0);
    }

} // namespace
} // namespace corvo
