/*
 * Holds each input frame in a per-channel ring buffer, indexed by its absolute position modulo the
 * capacity. It waits there until addOutput compares the output frame at the same position with it
 * and raises the running peak. Callers must keep outputPosition ≤ inputPosition ≤ outputPosition +
 * capacity; a call that would break either bound throws an internal error before touching any
 * state.
 */
#include "DifferenceMeter.h"

#include "RenderError.h"

#include <cmath>

namespace corvo::render
{

// The buffer always has at least one slot, so the modulo never divides by zero.
DifferenceMeter::DifferenceMeter (int numChannels, int maximumLag)
    : pending ((size_t) numChannels, std::vector<float> ((size_t) juce::jmax (1, maximumLag)))
{
}

void DifferenceMeter::addInput (const juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    const auto capacity = (juce::int64) pending.front().size();

    // Example: capacity 1024, with 1500 frames queued and 600 compared. Adding 200 more would
    // leave 1100 pending and overwrite frames not yet compared, so the call throws.
    if (inputPosition + numSamples - outputPosition > capacity)
        throw RenderError (ExitCode::internalError, "difference meter: input ran more than its capacity ahead");

    for (size_t channel = 0; channel < pending.size(); ++channel)
    {
        const auto* samples = block.getReadPointer ((int) channel, startSample);

        for (int i = 0; i < numSamples; ++i)
            pending[channel][(size_t) ((inputPosition + i) % capacity)] = samples[i];
    }

    inputPosition += numSamples;
}

void DifferenceMeter::addOutput (const juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    const auto capacity = (juce::int64) pending.front().size();

    if (outputPosition + numSamples > inputPosition)
        throw RenderError (ExitCode::internalError, "difference meter: output ran ahead of its input");

    for (size_t channel = 0; channel < pending.size(); ++channel)
    {
        const auto* samples = block.getReadPointer ((int) channel, startSample);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto input = pending[channel][(size_t) ((outputPosition + i) % capacity)];
            peakDifference = juce::jmax (peakDifference, std::abs (samples[i] - input));
        }
    }

    outputPosition += numSamples;
}

} // namespace corvo::render
