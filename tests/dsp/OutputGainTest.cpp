/*
 * Tests the stage that writes the 64-bit work buffer into the float host buffer. Each sample is
 * scaled by the auto gain, optionally passed through a saturation callback, then scaled by the
 * output gain given in dB. When the written output gain differs from the one passed to prepare,
 * the gain ramps to the new value over 20 ms at the same rate on every channel. The checks cover
 * exact static gains, the shape and length of the ramp, and the point at which saturation sees the
 * signal.
 */
#include "dsp/OutputGain.h"
#include "dsp/OutputStageTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvo
{
namespace
{
    using testing::makeWork;

    constexpr double sampleRate = 48000.0;
    constexpr float plus6dB = 1.9952624f; // 10^0.3 in 32-bit

    /** Leaves the host buffer as it is. */
    void noSaturation (juce::AudioBuffer<float>&, int) {}

    TEST (OutputGain, WritesAutoGainTimesOutputGainTimesTheSignal)
    {
        struct Case
        {
            float outputDb, autoGain;
            double work;
            float expected;
        };
        // Example: 24 dB is 10^1.2, about 15.849, and times 0.25 times -1 gives -3.962. At -100
        // and -120 dB the output must be exactly 0: 10^-5 times 0.7 would otherwise leave 7e-6.
        const Case cases[] = {
            { 6.0f, 1.0f, 1.0, plus6dB },       { 0.0f, 0.5f, 0.8, 0.4f },    { -6.0f, 1.0f, 1.0, 0.50118723f },
            { 24.0f, 0.25f, -1.0, -3.962233f }, { -100.0f, 1.0f, 0.7, 0.0f }, { -120.0f, 4.0f, 1.0, 0.0f },
        };
        constexpr int length = 64;

        for (const auto& c : cases)
            for (bool throughSaturationPath : { false, true })
            {
                SCOPED_TRACE (::testing::Message() << c.outputDb << " dB, auto gain " << c.autoGain
                                                   << (throughSaturationPath ? ", saturation path" : ", one pass"));
                // Left carries the work value and right its negative, so swapped or shared
                // channels show up as a wrong sign.
                const auto work = makeWork (length, [&] (int ch, int) { return ch == 0 ? c.work : -c.work; });
                juce::AudioBuffer<float> host (2, length);
                host.clear();

                OutputGain stage;
                // Prepared at the same output gain it writes with, so there is no ramp and every
                // sample sits at the target.
                stage.prepare (sampleRate, c.outputDb);
                stage.write (host, work.getArrayOfReadPointers(), 2, length, c.autoGain, c.outputDb,
                             throughSaturationPath, noSaturation);

                for (int k = 0; k < length; ++k)
                {
                    EXPECT_FLOAT_EQ (host.getSample (0, k), c.expected);
                    EXPECT_FLOAT_EQ (host.getSample (1, k), -c.expected);
                }
                if (c.expected == 0.0f)
                {
                    EXPECT_EQ (host.findMinMax (0, 0, length), juce::Range<float>()) << "must be exact zeros";
                }
            }
    }

    TEST (OutputGain, RampsOver20msWithTheSameGainOnBothChannels)
    {
        // floor(0.02 * 48000) = 960 samples.
        constexpr int ramp = 960; // floor (0.02 fs)
        const auto work = makeWork (2 * ramp, [] (int ch, int) { return ch == 0 ? 1.0 : 0.25; });

        for (int channels : { 1, 2 })
        {
            juce::AudioBuffer<float> host (channels, 2 * ramp);
            OutputGain stage;
            stage.prepare (sampleRate, 0.0f);
            // Prepared at 0 dB and written at +6 dB with auto gain 1, and called without the
            // saturation arguments, so the gain ramps up from about unity.
            stage.write (host, work.getArrayOfReadPointers(), channels, 2 * ramp, 1.0f, 6.0f);

            // The first sample has already taken one step above unity, but by less than 1%.
            EXPECT_GT (host.getSample (0, 0), 1.0f);
            EXPECT_LT (host.getSample (0, 0), 1.01f);
            for (int k = 1; k < 2 * ramp; ++k)
                ASSERT_GE (host.getSample (0, k), host.getSample (0, k - 1)) << "sample " << k;
            // The target is reached at sample ramp - 1 = 959 and held from there on; sample 958 is
            // still below it.
            EXPECT_LT (host.getSample (0, ramp - 2), plus6dB);
            for (int k = ramp - 1; k < 2 * ramp; ++k)
                ASSERT_FLOAT_EQ (host.getSample (0, k), plus6dB) << "sample " << k;

            if (channels == 2)
            {
                // The right channel's work is 0.25 times the left, so an equal gain on both
                // channels gives exactly a quarter of the left sample.
                for (int k = 0; k < 2 * ramp; ++k)
                    ASSERT_EQ (host.getSample (1, k), 0.25f * host.getSample (0, k)) << "sample " << k;
            }
        }
    }

    TEST (OutputGain, SaturationSeesTheAutoGainedSignalAndTheOutputGainFollowsIt)
    {
        constexpr int length = 480;
        // A sine at 0.1 radians per sample, about 7.6 periods over 480 samples, so its peak is
        // close to 1.
        const auto work = makeWork (length, [] (int, int k) { return std::sin (0.1 * k); });
        constexpr float autoGain = 0.5f, clipLevel = 0.25f;

        for (bool saturationRuns : { false, true })
        {
            juce::AudioBuffer<float> host (2, length);
            float peakSeen = 0.0f;
            bool called = false;
            const auto clipper = [&] (juce::AudioBuffer<float>& buffer, int numSamples)
            {
                called = true;
                peakSeen = buffer.getMagnitude (0, numSamples);
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int k = 0; k < numSamples; ++k)
                        buffer.setSample (ch, k, juce::jlimit (-clipLevel, clipLevel, buffer.getSample (ch, k)));
            };

            OutputGain stage;
            stage.prepare (sampleRate, 6.0f);
            stage.write (host, work.getArrayOfReadPointers(), 2, length, autoGain, 6.0f, saturationRuns, clipper);

            EXPECT_EQ (called, saturationRuns);
            if (saturationRuns)
            {
                // The peak inside the callback is about the auto gain of 0.5, so saturation runs
                // after the auto gain and before the output gain.
                EXPECT_NEAR (peakSeen, autoGain, 1.0e-3f);
                // Clipped to 0.25 and then raised by +6 dB, the prepared and written gain, so no
                // ramp intervenes.
                EXPECT_FLOAT_EQ (host.getMagnitude (0, length), clipLevel * plus6dB);
            }
            else
            {
                // Without saturation the peak is 0.5 times +6 dB, within the sine's sampled peak
                // falling slightly short of 1.
                EXPECT_NEAR (host.getMagnitude (0, length), autoGain * plus6dB, 2.0e-3f);
            }
        }
    }

} // namespace
} // namespace corvo
