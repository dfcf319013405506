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
    size = juce::jmax (1, maximumDelay + 1);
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
    targetDelay = juce::jlimit (0, size - 1, targetDelay);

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

    auto* const* lines = line.getArrayOfWritePointers();
    auto* const* out = alignedDry.getArrayOfWritePointers();

    for (int k = 0; k < numSamples; ++k)
    {
        float g = 0.0f;
        if (fadeLength > 0)
        {
            ++fadePosition;
            g = juce::jmin (1.0f, (float) fadePosition / (float) fadeLength);
        }

        const auto oldRead = (writePosition - delay + size) % size;
        const auto newRead = (writePosition - fadeTarget + size) % size;

        for (int c = 0; c < numChannels; ++c)
        {
            // A non-finite input sample is stored as 0, as the processed path takes it: the aligned
            // input is heard directly (bypass, FIR modes without a kernel) and feeds auto gain.
            const auto x = input[c][k];
            lines[c][writePosition] = std::isfinite (x) ? (double) x : 0.0;
            const auto older = lines[c][oldRead];

            if (fadeLength > 0)
                out[c][k] = (float) ((lines[c][newRead] - older) * g + older);
            else
                out[c][k] = (float) older;
        }

        writePosition = (writePosition + 1) % size;
    }

    if (fadeLength > 0 && fadePosition >= fadeLength)
    {
        delay = fadeTarget;
        fadePosition = fadeLength = 0;
    }
}

} // namespace corvo
