/*
 * Does the two scaling steps of the write-back: writeScaled turns the 64-bit work channels into
 * the host's 32-bit samples with one factor, and applyGain then multiplies the host buffer by the
 * smoothed output gain. The dB smoother is the shared state. The header's write sets its target,
 * applyGain advances it one step per sample while it ramps, and currentGain reads its resting
 * value.
 */
#include "dsp/OutputGain.h"

#include <algorithm>
#include <cmath>

namespace corvo
{

namespace
{
    constexpr double gainRampSeconds = 0.02;
    constexpr float silenceDb = -100.0f;
    constexpr int maxChannels = 2;
} // namespace

void OutputGain::prepare (double sampleRate, float outputDb)
{
    // The ramp length in samples is rounded down, for example 48000 Hz x 0.02 gives 960 steps and
    // 44100 Hz gives 882.
    gain.reset ((int) std::floor (sampleRate * gainRampSeconds));
    gain.setCurrentAndTargetValue (outputDb);
}

float OutputGain::toGain (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels, silenceDb);
}

void OutputGain::writeScaled (juce::AudioBuffer<float>& host, const double* const* work, int numChannels,
                              int numSamples, double scale) noexcept
{
    // Only channels present in the work data, within the two-channel limit and in the host buffer
    // are written; any further host channels are left untouched.
    const auto channels = std::min ({ numChannels, maxChannels, host.getNumChannels() });

    for (int c = 0; c < channels; ++c)
    {
        auto* out = host.getWritePointer (c);

        for (int k = 0; k < numSamples; ++k)
            out[k] = (float) (scale * work[c][k]);
    }
}

void OutputGain::applyGain (juce::AudioBuffer<float>& host, int numSamples) noexcept
{
    const auto channels = std::min (host.getNumChannels(), maxChannels);

    if (channels < 1)
        return;

    // At rest the gain is constant, so each channel gets one vector multiply and the smoother is
    // not advanced.
    if (! gain.isSmoothing())
    {
        const auto g = currentGain();

        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::multiply (host.getWritePointer (c), g, numSamples);

        return;
    }

    // One advance per sample, shared by both channels.
    auto* left = host.getWritePointer (0);
    auto* right = channels > 1 ? host.getWritePointer (1) : nullptr;

    for (int k = 0; k < numSamples; ++k)
    {
        // The smoother moves linearly in dB, so each step is converted to a linear gain here; a
        // step at or below -100 dB gives 0.
        const auto g = toGain (gain.getNextValue());
        left[k] *= g;

        if (right != nullptr)
            right[k] *= g;
    }
}

} // namespace corvo
