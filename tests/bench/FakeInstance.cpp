/*
 * A plug-in with stereo buses and one gain parameter, running from 0 to 4, that counts how a host
 * drives it. prepareToPlay resets the gain to 1, so only values set after preparing reach the
 * audio. The first processed block posts a latency report through the message loop. A shared flag,
 * cleared on destruction, keeps that report from reaching a deleted instance.
 */
#include "FakeInstance.h"

#include "FakeParameter.h"

namespace corvo::bench::test
{

namespace
{
    constexpr float maxGain = 4.0f;
    constexpr float defaultGain = 1.0f;
} // namespace

FakeInstance::FakeInstance (bool stereoOnlyIn)
    : juce::AudioPluginInstance (BusesProperties()
                                     .withInput ("In", juce::AudioChannelSet::stereo())
                                     .withOutput ("Out", juce::AudioChannelSet::stereo())),
      stereoOnly (stereoOnlyIn)
{
    auto parameter =
        std::make_unique<FakeParameter> ("sym:gain", "Gain", juce::NormalisableRange<float> (0.0f, maxGain), 2, "x");
    gain = parameter.get();
    // The normalised value is 1 / 4 = 0.25, which is a gain of 1.
    gain->setValue (defaultGain / maxGain);
    addHostedParameter (std::move (parameter));
}

FakeInstance::~FakeInstance()
{
    *alive = false;
}

void FakeInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = getName();
    description.pluginFormatName = "Fake";
}

void FakeInstance::prepareToPlay (double newRate, int newBlockSize)
{
    ++prepareCalls;
    preparedRate = newRate;
    preparedBlockSize = newBlockSize;
    gain->setValue (defaultGain / maxGain);
}

void FakeInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    ++blocksProcessed;
    blocksBeforePrepare += prepareCalls == 0 ? 1 : 0;
    blocksOfWrongSize += buffer.getNumSamples() == preparedBlockSize ? 0 : 1;
    blocksWithMidi += midi.isEmpty() ? 0 : 1;
    channelsSeen = buffer.getNumChannels();
    // A set value of 2 is normalised to 0.5 and scaled back to a gain of 2, which raises the level
    // by 6.02 dB.
    buffer.applyGain (gain->getValue() * maxGain);

    if (! latencyPosted)
    {
        latencyPosted = true;
        // The weak token expires or reads false once the destructor has run. The posted call then
        // does nothing instead of touching this.
        juce::MessageManager::callAsync (
            [this, token = std::weak_ptr<bool> (alive)]
            {
                if (const auto isAlive = token.lock(); isAlive != nullptr && *isAlive)
                    setLatencySamples (reportedLatency);
            });
    }
}

bool FakeInstance::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto in = layout.getMainInputChannelSet();
    const auto out = layout.getMainOutputChannelSet();
    // Input must equal output, so mono in with stereo out is refused, as is any non-stereo layout
    // when stereoOnly is set.
    const auto allowed = stereoOnly ? in == juce::AudioChannelSet::stereo()
                                    : in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
    return in == out && allowed;
}

} // namespace corvo::bench::test
