#pragma once

#include "support/MinimalProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace corvo::render::test
{

/** A processor that delays its input by a fixed number of samples and reports exactly that
    latency, then applies a gain: the smallest processor on which latency compensation, level
    meters and the null test can be checked to the sample. It records what the host did to it. */
class DelayProcessor : public corvo::test::MinimalProcessor
{
public:
    DelayProcessor (int delaySamples, float gainToApply = 1.0f, bool acceptMono = true);

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    const juce::String getName() const override { return "Delay"; }

    double preparedRate = 0.0;
    int preparedBlockSize = 0;
    int largestBlock = 0;
    juce::int64 framesProcessed = 0;

private:
    int delay;
    float gain;
    bool monoAccepted;
    std::vector<std::vector<float>> lines;
    size_t position = 0;
};

} // namespace corvo::render::test
