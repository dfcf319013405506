#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvo::bench
{

/** White noise for the blocks a plug-in is timed on: uniform, peak 0.5 (-6 dBFS), a different stream
    per channel, the same every run. It is computed once into a loop a little over a second long
    and copied out, so filling a block costs a copy and nothing else.

    Threading: one thread at a time. */
class NoiseSource
{
public:
    /** Peak level of the noise. */
    static constexpr float peak = 0.5f;

    /** Frames in the loop: longer than a second at 48 kHz, so that no plug-in sees it repeat within
        the block sizes it is run at. */
    static constexpr int loopLength = 1 << 16;

    /** Computes the loop for `numChannels` channels. */
    explicit NoiseSource (int numChannels);

    /** Writes the next `numSamples` frames of noise into the first `numNoiseChannels` channels of
        `buffer` (at most the channels it was made for) and clears the rest. Successive calls continue
        the same streams, whatever the block sizes. */
    void fill (juce::AudioBuffer<float>& buffer, int numNoiseChannels, int numSamples);

private:
    juce::AudioBuffer<float> loop;
    int position = 0;
};

} // namespace corvo::bench
