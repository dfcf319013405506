/*
 * Precomputes seeded uniform noise per channel into a loop buffer, then serves blocks by copying
 * from one shared read position that wraps, so the streams continue across calls of any size.
 */
#include "NoiseSource.h"

namespace corvo::bench
{

namespace
{
    /** Any fixed seed: runs must see the same signal. */
    constexpr juce::int64 seed = 0x5eed;
} // namespace

NoiseSource::NoiseSource (int numChannels) : loop (numChannels, loopLength)
{
    juce::Random random (seed);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < loopLength; ++i)
            loop.setSample (channel, i, peak * (2.0f * random.nextFloat() - 1.0f));
}

void NoiseSource::fill (juce::AudioBuffer<float>& buffer, int numNoiseChannels, int numSamples)
{
    const auto noiseChannels = juce::jmin (numNoiseChannels, loop.getNumChannels(), buffer.getNumChannels());

    // Channels beyond the noise ones, such as the output-only channels of a larger buffer, are
    // zeroed, so no earlier output is fed back in.
    for (int channel = noiseChannels; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    int done = 0;

    while (done < numSamples)
    {
        // From position 65500, a 512-frame block copies 36 frames, wraps to 0, then copies 476.
        const auto run = juce::jmin (numSamples - done, loopLength - position);

        for (int channel = 0; channel < noiseChannels; ++channel)
            buffer.copyFrom (channel, done, loop, channel, position, run);

        done += run;
        position = (position + run) % loopLength;
    }
}

} // namespace corvo::bench
