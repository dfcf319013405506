#include "dsp/LatencyAligner.h"

#include <cmath>

namespace corvo
{

namespace
{
    constexpr double crossfadeSeconds = 0.01;
    constexpr int numChannelsMax = 2;
} // namespace

void LatencyAligner::prepare (double newSampleRate, int maximumDelay, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    // Room for the longest delay plus a whole block, so a block can be written in full before it
    // is read without overwriting anything still to be read.
    longestDelay = juce::jmax (0, maximumDelay);
    size = longestDelay + juce::jmax (1, maximumBlockSize) + 1;
    line.setSize (numChannelsMax, size, false, false, true);
    alignedDry.setSize (numChannelsMax, juce::jmax (1, maximumBlockSize), false, false, true);
    alignedDry.clear();
    restart();
}

void LatencyAligner::restart() noexcept
{
    clear();
    writePosition = 0;
    delay = -1;
    fadeTarget = fadePosition = fadeLength = 0;
}

void LatencyAligner::clear() noexcept
{
    line.clear();
    alignedDry.clear();
}

void LatencyAligner::process (const float* const* input, int numChannels, int numSamples, int targetDelay) noexcept
{
    targetDelay = juce::jlimit (0, longestDelay, targetDelay);

    if (delay < 0)
    {
        delay = targetDelay;
    }
    else if (targetDelay != delay && fadeLength == 0)
    {
        fadeTarget = targetDelay;
        fadeLength = juce::jmax (1, (int) (sampleRate * crossfadeSeconds));
        fadePosition = 0;
    }

    if (fadeLength == 0)
        processSteady (input, numChannels, numSamples);
    else
        processCrossfading (input, numChannels, numSamples);
}

void LatencyAligner::processSteady (const float* const* input, int numChannels, int numSamples) noexcept
{
    // The whole block is written first, then read back `delay` samples behind, each in at most two
    // spans around the end of the line: what the sample-by-sample loop gives, without a modulo
    // per sample.
    const auto readStart = (writePosition - delay + size) % size;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* store = line.getWritePointer (c);
        auto* out = alignedDry.getWritePointer (c);

        for (int done = 0, w = writePosition; done < numSamples;)
        {
            const auto span = juce::jmin (numSamples - done, size - w);
            for (int k = 0; k < span; ++k)
            {
                // A non-finite input sample is stored as 0, as the processed path takes it: the
                // aligned input is heard directly (bypass, FIR modes without a kernel) and feeds
                // auto gain.
                const auto x = input[c][done + k];
                store[w + k] = std::isfinite (x) ? (double) x : 0.0;
            }
            done += span;
            w = 0;
        }

        for (int done = 0, r = readStart; done < numSamples;)
        {
            const auto span = juce::jmin (numSamples - done, size - r);
            for (int k = 0; k < span; ++k)
                out[done + k] = (float) store[r + k];
            done += span;
            r = 0;
        }
    }

    writePosition = (writePosition + numSamples) % size;
}

void LatencyAligner::processCrossfading (const float* const* input, int numChannels, int numSamples) noexcept
{
    auto* const* lines = line.getArrayOfWritePointers();
    auto* const* out = alignedDry.getArrayOfWritePointers();

    for (int k = 0; k < numSamples; ++k)
    {
        ++fadePosition;
        const auto g = juce::jmin (1.0f, (float) fadePosition / (float) fadeLength);

        const auto oldRead = (writePosition - delay + size) % size;
        const auto newRead = (writePosition - fadeTarget + size) % size;

        for (int c = 0; c < numChannels; ++c)
        {
            const auto x = input[c][k];
            lines[c][writePosition] = std::isfinite (x) ? (double) x : 0.0;
            const auto older = lines[c][oldRead];
            out[c][k] = (float) ((lines[c][newRead] - older) * g + older);
        }

        writePosition = (writePosition + 1) % size;
    }

    if (fadePosition >= fadeLength)
    {
        delay = fadeTarget;
        fadePosition = fadeLength = 0;
    }
}

} // namespace corvo
