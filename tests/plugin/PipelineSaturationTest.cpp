// The saturation layer in the block pipeline: where it runs, that it lets go completely, and the
// latency of the oversampled qualities as a host sees it.

#include "PipelineTestHost.h"

#include <gtest/gtest.h>

using namespace corvo::testing;

namespace
{
constexpr double rate = 48000.0;

float peakFrom (const std::vector<float>& x, size_t begin)
{
    float peak = 0.0f;
    for (auto k = begin; k < x.size(); ++k)
        peak = std::max (peak, std::abs (x[k]));
    return peak;
}

TEST (PipelineSaturation, ABandAddsItsSaturatedBoostAndLeavesNoTraceOnceSwitchedOff)
{
    PipelineHost host (2);
    host.set ("kb1_type", 0.0f); // Bell
    host.set ("kb1_freq", 1000.0f);
    host.set ("kb1_gain", 12.0f);
    host.set ("kb1_q", 1.0f);
    host.set ("kb1_color", 0.0f); // Clean
    host.set ("satMode", 0.0f); // Soft
    host.set ("satMix", 50.0f);
    host.set ("kb1_on", 1.0f);
    host.prepare (rate, 512);

    // A quiet tone at the band's centre: the boost adds 10^(12/20) - 1 of it, times the 6.49 dB small-
    // signal trim of "Clean" (2.111), on top of the dry signal.
    constexpr float amplitude = 0.001f;
    const auto in = sines ({ 1000.0, 1000.0 }, amplitude, rate, 24000);
    auto out = host.process (in, 512);
    const auto expected = amplitude * (1.0f + (std::pow (10.0f, 12.0f / 20.0f) - 1.0f) * 2.1106f);
    EXPECT_NEAR (peakFrom (out[0], 12000), expected, expected * 0.01f);
    EXPECT_NEAR (peakFrom (out[1], 12000), expected, expected * 0.01f);

    // Switched off: the band and the layer fade out (5 ms time constants), then the stage stops
    // and the input comes through untouched.
    host.set ("kb1_on", 0.0f);
    host.process (in, 512);
    EXPECT_FALSE (host.processor.getSaturationStage().isBusy());
    out = host.process (in, 512);
    EXPECT_EQ (out, in);
}

TEST (PipelineSaturation, TheOversampledQualitiesDelayTheSignalByTheLatencyTheyReport)
{
    const auto in = sines ({ 1000.0, 3000.0 }, 0.5, rate, 9600);

    for (const auto quality : { 1, 2 })
    {
        PipelineHost host (2);
        host.set ("satQuality", (float) quality);
        host.prepare (rate, 512);
        const auto latency = host.processor.getLatencySamples();
        EXPECT_EQ (latency, host.processor.getOversamplingLatencyTable()[(size_t) quality]);
        EXPECT_EQ (latency, quality == 1 ? 61 : 65);

        // No band acts, yet the signal goes through the chain: the input, delayed by exactly the
        // reported latency (no other whole-sample lag fits better), within the pass-band ripple and
        // the phase error of the chain's fractional-delay allpass (under 1.5 % at 3 kHz).
        const auto out = host.process (in, 512);
        for (size_t c = 0; c < 2; ++c)
        {
            const auto errorAtLag = [&] (int lag)
            {
                float error = 0.0f;
                for (auto k = (size_t) latency + 512; k < in[c].size(); ++k)
                    error = std::max (error, std::abs (out[c][k] - in[c][k - (size_t) lag]));
                return error;
            };
            const auto error = errorAtLag (latency);
            EXPECT_LT (error, 0.5f * 0.015f) << "quality " << quality << ", channel " << c;
            EXPECT_LT (error, errorAtLag (latency - 1) / 5.0f) << "quality " << quality << ", channel " << c;
            EXPECT_LT (error, errorAtLag (latency + 1) / 5.0f) << "quality " << quality << ", channel " << c;
        }
    }
}

} // namespace
