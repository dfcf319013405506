/*
 * Accumulates the peak and the sum of squares over every channel of each block, and divides by the
 * total number of samples seen to get the RMS.
 */
#include "LevelMeter.h"

#include <cmath>
#include <limits>

namespace corvo::render
{

void LevelMeter::add (const juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* samples = block.getReadPointer (channel, startSample);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto value = samples[i];
            peak = juce::jmax (peak, std::abs (value));
            // Accumulated in double, so long renders do not lose small contributions to a large
            // sum.
            sumOfSquares += (double) value * (double) value;
        }
    }

    // Counts samples of all channels: 512 frames of a stereo block add 1024.
    numValues += (juce::int64) numSamples * block.getNumChannels();
}

double LevelMeter::getRms() const noexcept
{
    return numValues == 0 ? 0.0 : std::sqrt (sumOfSquares / (double) numValues);
}

double toDecibels (double linear) noexcept
{
    // 0.5 gives about -6.02 dB. Zero and negative input give minus infinity instead of a log
    // domain error.
    return linear > 0.0 ? 20.0 * std::log10 (linear) : -std::numeric_limits<double>::infinity();
}

} // namespace corvo::render
