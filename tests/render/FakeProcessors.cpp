/*
 * Implements a test processor that sends each input channel through its own ring buffer, scales it
 * by a fixed gain and reports the delay as its latency. prepareToPlay has to run before
 * processBlock, because it sizes the buffers and resets the write position. It also records the
 * rate, block size, largest block and total frames the host used.
 */
#include "FakeProcessors.h"

namespace corvo::render::test
{

DelayProcessor::DelayProcessor (int delaySamples, float gainToApply, bool acceptMono)
    : corvo::test::MinimalProcessor (BusesProperties()
                                         .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                         .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      delay (delaySamples), gain (gainToApply), monoAccepted (acceptMono)
{
}

bool DelayProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto supported =
        out == juce::AudioChannelSet::stereo() || (monoAccepted && out == juce::AudioChannelSet::mono());
    // Input must match output, so mono is allowed only as mono in and mono out. Stereo in with
    // mono out is rejected.
    return supported && layouts.getMainInputChannelSet() == out;
}

void DelayProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    preparedRate = sampleRate;
    preparedBlockSize = maximumBlockSize;
    // There is one line per input channel, each delay + 1 long, so the slot after the write
    // position holds the sample from `delay` frames earlier. With delay 2 (length 3), a sample
    // written at position 0 is read back two frames later, when position is 2 and (2 + 1) % 3 = 0.
    lines.assign ((size_t) getTotalNumInputChannels(), std::vector<float> ((size_t) delay + 1, 0.0f));
    position = 0;
    // Reporting exactly the delay lets a host that compensates latency line the output back up to
    // the sample.
    setLatencySamples (delay);
}

void DelayProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    largestBlock = juce::jmax (largestBlock, buffer.getNumSamples());
    framesProcessed += buffer.getNumSamples();
    const auto length = lines.front().size();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        for (size_t channel = 0; channel < lines.size(); ++channel)
        {
            auto* sample = buffer.getWritePointer ((int) channel, i);
            // Writing before reading matters for delay 0: the length is then 1, both indices are
            // slot 0, and the output is the current input times gain.
            lines[channel][position] = *sample;
            *sample = gain * lines[channel][(position + 1) % length]; // written `delay` samples ago
        }

        // The position advances once per frame, after every channel, so all channels stay in step.
        position = (position + 1) % length;
    }
}

} // namespace corvo::render::test
