#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace corvo::render
{

/** Largest sample difference between a processor's output and its input, sample by sample: the
    null test of a render. Output frame n is compared with input frame n, so after latency
    compensation a processor that leaves the sound alone measures exactly 0.

    Output arrives later than input (by the latency and up to a block), so the input waits in a
    ring buffer until its output frame is there. */
class DifferenceMeter
{
public:
    /** `maximumLag`: how many input frames may be pending before their output arrives. */
    DifferenceMeter (int numChannels, int maximumLag);

    /** Queues the next input frames. */
    void addInput (const juce::AudioBuffer<float>& block, int startSample, int numSamples);

    /** Compares the next output frames with the input frames of the same positions. */
    void addOutput (const juce::AudioBuffer<float>& block, int startSample, int numSamples);

    /** Largest absolute difference seen so far, over all channels. */
    float getPeakDifference() const noexcept { return peakDifference; }

    /** Frames compared so far. */
    juce::int64 getNumCompared() const noexcept { return outputPosition; }

private:
    std::vector<std::vector<float>> pending;
    juce::int64 inputPosition = 0;
    juce::int64 outputPosition = 0;
    float peakDifference = 0.0f;
};

} // namespace corvo::render
