#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace corvo::bench::test
{

/** A plug-in instance standing in for a hosted one, recording what the host does to it.

    Its one parameter, "Gain" (0 to 4, linear, shown as "2.00 x"), scales the audio. Like LV2 hosting,
    prepareToPlay puts the parameter back to its default (1), so a value set before it is lost. Like
    a plug-in whose latency is worked out on a timer, it reports `reportedLatency` through the message
    loop after its first block. It runs mono or stereo, or stereo only.

    Threading: message thread only. */
class FakeInstance : public juce::AudioPluginInstance
{
public:
    static constexpr int reportedLatency = 123;

    explicit FakeInstance (bool stereoOnly = false);
    ~FakeInstance() override;

    int prepareCalls = 0;
    int releaseCalls = 0;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;
    int blocksProcessed = 0;
    int blocksBeforePrepare = 0;
    int blocksOfWrongSize = 0;
    int blocksWithMidi = 0;
    int channelsSeen = 0;

    void fillInPluginDescription (juce::PluginDescription& description) const override;
    const juce::String getName() const override { return "Fake Gain"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override { ++releaseCalls; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    bool stereoOnly;
    juce::AudioProcessorParameter* gain = nullptr;
    bool latencyPosted = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

} // namespace corvo::bench::test
