/*
 * Wraps one hosted plug-in instance for the host tests: load() creates it through PluginFormats,
 * and the constructor maps catalogue IDs to the hosted parameters in a way that depends on the
 * format. Values are set and read in plain units, converted with the format's own normalisation.
 * pump() then runs silent blocks and short message-loop slices so that changes cross between host
 * and plug-in. Latency waits and state restores are both built on pump(), so they work only after
 * prepare() has sized the silence buffer.
 */
#include "HostedPlugin.h"

#include "HostTestPaths.h"

namespace sorrel::hosttest
{

namespace
{
    constexpr int numChannels = 2;
    // Each pumped block is followed by a 2 ms run of the message loop, which is where asynchronous
    // latency and parameter reports arrive.
    constexpr int messageSliceMs = 2;

    const corvo::ParameterSpec* findSpec (const juce::String& id)
    {
        const auto index = corvo::findParameterIndex (id);
        // A negative index means the ID is not in the catalogue, and it is returned as nullptr.
        return index < 0 ? nullptr : &corvo::parameterCatalogue()[(size_t) index];
    }

    // The catalogue ID behind JUCE's identifier of an LV2 parameter, "des:<plug-in URI>:<parameter ID>"
    // (a patch:writable property; control ports are "sym:<symbol>"), or empty.
    juce::String idFromLv2Uri (const juce::String& uri)
    {
        // Example: for "des:<plug-in URI>:b1_freq" this returns "b1_freq". A "sym:..." control
        // port does not match the prefix, so it gives an empty string and is skipped below.
        const auto prefix = "des:" + juce::String (paths::lv2PluginUri) + ":";
        return uri.startsWith (prefix) ? uri.substring (prefix.length()) : juce::String();
    }
} // namespace

std::unique_ptr<HostedPlugin> HostedPlugin::load (Format format, juce::String& error)
{
    auto instance = PluginFormats::get().createInstance (format, defaultSampleRate, defaultBlockSize, error);

    if (instance == nullptr)
        return {};

    return std::unique_ptr<HostedPlugin> (new HostedPlugin (format, std::move (instance)));
}

HostedPlugin::HostedPlugin (Format formatIn, std::unique_ptr<juce::AudioPluginInstance> instanceIn)
    : format (formatIn), instance (std::move (instanceIn)), silence (numChannels, defaultBlockSize)
{
    const auto& hosted = instance->getParameters();
    const auto& catalogue = corvo::parameterCatalogue();

    for (int i = 0; i < hosted.size(); ++i)
    {
        // VST3 parameters are matched by position. Hosted parameters beyond the catalogue's length
        // are left unmapped.
        if (format == Format::vst3)
        {
            // VST3 keeps the plug-in's order; PluginIdentityTest checks that it is the catalogue's.
            if (i < (int) catalogue.size())
                parametersById[catalogue[(size_t) i].id] = hosted[i];
        }
        else if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (hosted[i]))
        {
            const auto id = idFromLv2Uri (withId->getParameterID());

            if (id.isNotEmpty())
                parametersById[id] = hosted[i];
        }
    }
}

HostedPlugin::~HostedPlugin()
{
    // Resources are released before the instance is destroyed, mirroring prepare's
    // release-then-prepare order.
    instance->releaseResources();
    instance.reset();
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& id) const
{
    const auto it = parametersById.find (id);
    return it == parametersById.end() ? nullptr : it->second;
}

float HostedPlugin::toHostNormalised (const corvo::ParameterSpec& spec, float plainValue) const
{
    const auto range = spec.range();

    if (format == Format::vst3)
        return range.convertTo0to1 (plainValue);

    // LV2 normalises linearly, so with a range of 20..20000 a plain value of 10010 maps to (10010
    // − 20) / 19980 = 0.5, whatever skew the range has.
    return (plainValue - range.start) / (range.end - range.start);
}

float HostedPlugin::fromHostNormalised (const corvo::ParameterSpec& spec, float normalisedValue) const
{
    const auto range = spec.range();

    if (format == Format::vst3)
        return range.convertFrom0to1 (normalisedValue);

    return range.start + normalisedValue * (range.end - range.start);
}

void HostedPlugin::setPlainValue (const juce::String& id, float plainValue)
{
    auto* parameter = findParameter (id);
    const auto* spec = findSpec (id);
    jassert (parameter != nullptr && spec != nullptr);

    // In release builds an unknown ID is ignored instead of asserting.
    if (parameter != nullptr && spec != nullptr)
        parameter->setValueNotifyingHost (toHostNormalised (*spec, plainValue));
}

float HostedPlugin::getPlainValue (const juce::String& id) const
{
    const auto* parameter = findParameter (id);
    const auto* spec = findSpec (id);

    // NaN makes any equality check against an unknown parameter fail.
    if (parameter == nullptr || spec == nullptr)
        return std::numeric_limits<float>::quiet_NaN();

    return fromHostNormalised (*spec, parameter->getValue());
}

void HostedPlugin::prepare (double sampleRate, int blockSize)
{
    // Releasing first lets a test re-prepare at a new rate or block size. The silence buffer is
    // resized to match, so pump() always feeds blocks of the prepared size.
    instance->releaseResources();
    instance->prepareToPlay (sampleRate, blockSize);
    preparedBlockSize = blockSize;
    preparedSampleRate = sampleRate;
    silence.setSize (numChannels, blockSize);
}

void HostedPlugin::pump (int numBlocks)
{
    for (int i = 0; i < numBlocks; ++i)
    {
        // processBlock works in place, so the buffer is cleared before every block to keep the
        // input silent.
        silence.clear();
        instance->processBlock (silence, midi);
        midi.clear();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (messageSliceMs);
    }
}

bool HostedPlugin::waitForLatency (int expected, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        // Latency is checked before pumping, so a value that already matches returns at once
        // without running a block.
        if (instance->getLatencySamples() == expected)
            return true;

        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        pump();
    }
}

juce::MemoryBlock HostedPlugin::saveState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::loadState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
    // Two blocks give the restored values time to reach the plug-in and echo back to the host's
    // parameters.
    pump (2);
}

} // namespace sorrel::hosttest
