#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvo
{

/** Keeps a copy of the input delayed by exactly the processing latency, so the bypass crossfade,
    the dry replacement of the FIR modes and the dynamic detectors compare like with like.

    A change of latency (phase mode or oversampling quality) moves the delay with a 10 ms linear
    crossfade between the old and the new read positions; a further change waits until it ends.
    The first block after a restart takes the target delay at once. Each input sample is written
    before the delayed one is read, so a delay of 0 passes the current input.

    Threading: prepare on the host thread while no audio runs; everything else on the audio thread.
*/
class LatencyAligner
{
public:
    /** Sizes the delay line for delays up to `maximumDelay` samples and the aligned output for
        blocks up to `maximumBlockSize`, clears both and restarts. */
    void prepare (double sampleRate, int maximumDelay, int maximumBlockSize);

    /** Forgets the current delay (the next block takes its target at once) and clears the line. */
    void restart() noexcept;

    /** Clears the stored samples but keeps the delay. */
    void clear() noexcept;

    /** Feeds `numSamples` (at most the prepared maximum block size) samples of `numChannels` (1 or 2) input channels and fills the aligned
        output for them, delayed towards `targetDelay` samples. A NaN or infinite input sample is
        stored as 0, so it can never reach the host through the aligned input. */
    void process (const float* const* input, int numChannels, int numSamples, int targetDelay) noexcept;

    /** The aligned input of the last block, channel 0 or 1. */
    const float* aligned (int channel) const noexcept { return alignedDry.getReadPointer (channel); }
    const float* const* alignedChannels() const noexcept { return alignedDry.getArrayOfReadPointers(); }

    /** The delay in effect (-1 before the first block after a restart). */
    int currentDelay() const noexcept { return delay; }

    /** True while the delay moves from one latency to another. */
    bool isCrossfading() const noexcept { return fadeLength > 0; }

private:
    void processSteady (const float* const* input, int numChannels, int numSamples) noexcept;
    void processCrossfading (const float* const* input, int numChannels, int numSamples) noexcept;

    juce::AudioBuffer<double> line;
    juce::AudioBuffer<float> alignedDry;
    double sampleRate = 44100.0;
    int longestDelay = 0;
    int size = 1;
    int writePosition = 0;
    int delay = -1;
    int fadeTarget = 0;
    int fadePosition = 0;
    int fadeLength = 0;
};

} // namespace corvo
