/*
 * Crossfades the processed output with the aligned dry input on a linear 0-to-1 ramp mapped to
 * sine and cosine gains. Each block first sets the target, then either applies one gain pair to
 * the whole block or steps the gain every sample while the ramp runs.
 */
#include "dsp/BypassMixer.h"

#include <cmath>

namespace corvo
{

namespace
{
    constexpr double rampSeconds = 0.025;
    constexpr float quarterTurn = 1.5707964f; // pi / 2 in 32-bit
} // namespace

void BypassMixer::prepare (double sampleRate, bool bypassed)
{
    // At 48 kHz this is floor(1200.0) = 1200 samples.
    mix.reset ((int) std::floor (sampleRate * rampSeconds));
    mix.setCurrentAndTargetValue (bypassed ? 0.0f : 1.0f);
}

void BypassMixer::jumpToDry() noexcept
{
    mix.setCurrentAndTargetValue (0.0f);
}

void BypassMixer::process (juce::AudioBuffer<float>& output, int startSample, const float* const* dry, int numChannels,
                           int numSamples, bool bypassed) noexcept
{
    // Setting the same target again does not restart a running ramp.
    mix.setTargetValue (bypassed ? 0.0f : 1.0f);

    if (! mix.isSmoothing())
    {
        const auto v = mix.getCurrentValue();
        // Fully processed: the output is left as it is.
        if (v >= 1.0f)
            return;

        // sin² + cos² = 1 keeps the power constant; at v = 0.5 both gains are about 0.707.
        const auto t = v * quarterTurn;
        const auto wet = std::sin (t), dryGain = std::cos (t);

        for (int c = 0; c < numChannels; ++c)
        {
            // `dry` is indexed from 0, so its pointers must already start at this block's first
            // sample.
            auto* out = output.getWritePointer (c, startSample);
            for (int k = 0; k < numSamples; ++k)
                out[k] = dryGain * dry[c][k] + wet * out[k];
        }
        return;
    }

    for (int k = 0; k < numSamples; ++k)
    {
        // cos (pi/2) is not exactly 0 in floats: a fully processed sample is left untouched.
        const auto v = mix.getNextValue();
        if (v >= 1.0f)
            continue;

        const auto t = v * quarterTurn;
        const auto wet = std::sin (t), dryGain = std::cos (t);

        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = output.getWritePointer (c, startSample);
            out[k] = dryGain * dry[c][k] + wet * out[k];
        }
    }
}

} // namespace corvo
