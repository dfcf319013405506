/*
 * Tests AutoGain's smoothed correction factor. run feeds constant blocks on each call.
 * AutoGain::energy measures the dry input energy, or a given override replaces it. update compares
 * that energy with the processed channels and moves the factor, which getValue reads. The first
 * test checks the exponential approach to the square root of the energy ratio, with a 100 ms time
 * constant whatever the block size. The second checks holding on silence or non-finite energy, the
 * 0.25 to 4 bounds, and mono.
 */
#include "dsp/AutoGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace corvo
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr float halfEnergy = 0.70710677f; // sqrt (0.5)

    /** Feeds `seconds` of constant blocks: an aligned input at `inputLevel` on the first `numChannels`
        channels and processed channels at `workLevels`. `inputEnergy`, when given, replaces the measured
        input energy. */
    void run (AutoGain& autoGain, double seconds, int blockSize, bool enabled, float inputLevel,
              std::array<double, 2> workLevels, int numChannels = 2, std::optional<double> inputEnergy = {})
    {
        // Dry samples are float and processed samples double, as energy and update take them.
        std::vector<float> dry ((size_t) blockSize, inputLevel);
        std::vector<double> left ((size_t) blockSize, workLevels[0]), right ((size_t) blockSize, workLevels[1]);
        // Both dry channel pointers share one buffer, so the input is identical on each channel.
        const float* dryChannels[] = { dry.data(), dry.data() };
        const double* work[] = { left.data(), right.data() };

        // The sample count is rounded from seconds. The tests' choices divide evenly: 0.1 s is
        // 4800 samples, 75 blocks of 64.
        for (int done = 0; done < (int) std::lround (seconds * sampleRate); done += blockSize)
        {
            // value_or evaluates the measured energy even when an override is given.
            const auto energy = inputEnergy.value_or (AutoGain::energy (dryChannels, numChannels, blockSize));
            autoGain.update (enabled, energy, work, numChannels, blockSize);
        }
    }

    TEST (AutoGain, MovesTowardsTheEnergyRatioWithA100msTimeConstantWhateverTheBlockSize)
    {
        // Processing that doubles the energy: the factor tends to sqrt (0.5).
        const auto afterOneTimeConstant = halfEnergy + (1.0f - halfEnergy) * std::exp (-1.0f);
        // Work at 0.5√2 against a dry 0.5 doubles the energy.
        const auto doubled = 0.5 * std::sqrt (2.0);

        for (int blockSize : { 1, 64, 480, 4800 })
        {
            AutoGain autoGain;
            autoGain.prepare (sampleRate);
            run (autoGain, 0.1, blockSize, true, 0.5f, { doubled, doubled });
            EXPECT_NEAR (autoGain.getValue(), afterOneTimeConstant, 2.0e-5) << "blocks of " << blockSize;

            // In 32-bit, single-sample steps stall about 1.4e-4 short of the target (0.002 dB).
            run (autoGain, 1.9, blockSize, true, 0.5f, { doubled, doubled });
            EXPECT_NEAR (autoGain.getValue(), halfEnergy, blockSize == 1 ? 2.0e-4 : 1.0e-5)
                << "blocks of " << blockSize;
        }
    }

    TEST (AutoGain, HoldsThroughSilenceAndBadRatiosAndBoundsItsTarget)
    {
        // A sentinel: the factor must stay bit-equal to its value before the case runs.
        constexpr auto unchanged = -1.0f;
        struct Case
        {
            const char* what;
            bool enabled;
            float inputLevel;
            std::array<double, 2> workLevels;
            int numChannels;
            std::optional<double> inputEnergy;
            float expected;
        };
        // Targets outside 0.25 to 4 are clamped: 0.1 in and 1.0 out asks for 0.1, which becomes
        // 0.25, and the reverse asks for 10, which becomes 4. In mono, channel 0 at 0.5 against a
        // 0.5 input targets 1, and channel 1's 100 is ignored.
        const Case cases[] = {
            { "switched off", false, 0.5f, { 1.0, 1.0 }, 2, {}, 1.0f },
            { "silent input and output", true, 0.0f, { 0.0, 0.0 }, 2, {}, unchanged },
            { "output at the silence floor", true, 0.5f, { 1.0e-7, 1.0e-7 }, 2, {}, unchanged },
            { "input energy not a number",
              true,
              0.5f,
              { 0.5, 0.5 },
              2,
              std::numeric_limits<double>::quiet_NaN(),
              unchanged },
            { "input energy infinite",
              true,
              0.5f,
              { 0.5, 0.5 },
              2,
              std::numeric_limits<double>::infinity(),
              unchanged },
            { "output 20 dB up: lower bound", true, 0.1f, { 1.0, 1.0 }, 2, {}, 0.25f },
            { "output 20 dB down: upper bound", true, 1.0f, { 0.1, 0.1 }, 2, {}, 4.0f },
            { "mono: only channel 0 counts", true, 0.5f, { 0.5, 100.0 }, 1, {}, 1.0f },
        };

        for (const auto& c : cases)
        {
            AutoGain autoGain;
            autoGain.prepare (sampleRate);
            const auto doubled = 0.5 * std::sqrt (2.0);
            // A second of doubled energy first pulls the factor below 0.71, so a held value can be
            // told apart from 1.
            run (autoGain, 1.0, 480, true, 0.5f, { doubled, doubled }); // moves the factor away from 1 first
            const auto before = autoGain.getValue();
            ASSERT_LT (before, 0.71f);

            run (autoGain, 2.0, 480, c.enabled, c.inputLevel, c.workLevels, c.numChannels, c.inputEnergy);
            if (c.expected == unchanged)
                EXPECT_EQ (autoGain.getValue(), before) << c.what;
            else
                EXPECT_NEAR (autoGain.getValue(), c.expected, 1.0e-4f * c.expected) << c.what;
        }
    }

} // namespace
} // namespace corvo
