#pragma once

#include "PluginFormats.h"

#include "parameters/ParameterCatalogue.h"

#include <map>

namespace sorrel::hosttest
{

/** One instance of the built plug-in, hosted through the framework's VST3 or LV2 hosting, with the
    few things a test needs on top: parameters addressed by their catalogue ID and set in their own
    units, blocks pumped so that parameter values and latency reports cross between host and plug-in,
    and the saved state.

    The two formats reach parameters differently. VST3 lists them in the plug-in's own order and
    normalises them with the plug-in's (skewed) ranges. LV2 names each one by a URI ending in the
    parameter ID; JUCE's LV2 host sorts them by URI and normalises linearly over the Turtle's
    lv2:minimum..lv2:maximum. Both reach the plug-in only when a block runs (VST3 also directly
    through its edit controller).

    Threading: message thread only; audio is processed on the calling thread.
*/
class HostedPlugin
{
public:
    /** Rate and block size used unless a test asks for others. */
    static constexpr double defaultSampleRate = 48000.0;
    static constexpr int defaultBlockSize = 1024;

    /** Loads the built bundle of `format`; nullptr and `error` set when that fails. */
    static std::unique_ptr<HostedPlugin> load (Format format, juce::String& error);

    ~HostedPlugin();

    Format getFormat() const noexcept { return format; }

    /** The hosted instance as JUCE's hosting code presents it. */
    juce::AudioPluginInstance& processor() noexcept { return *instance; }

    /** The hosted parameter carrying a catalogue parameter, or nullptr when the plug-in does not
        publish it. */
    juce::AudioProcessorParameter* findParameter (const juce::String& id) const;

    /** Sets a parameter in its own units (Hz, dB, index, 0 or 1), as host automation would. */
    void setPlainValue (const juce::String& id, float plainValue);

    /** A parameter's current value in its own units, as the host sees it. */
    float getPlainValue (const juce::String& id) const;

    /** The host's normalised value of a plain value, for this format's normalisation. */
    float toHostNormalised (const corvo::ParameterSpec& spec, float plainValue) const;

    /** The plain value of a host-normalised value, for this format's normalisation. */
    float fromHostNormalised (const corvo::ParameterSpec& spec, float normalisedValue) const;

    /** prepareToPlay on the hosted instance, remembered for pump(). */
    void prepare (double sampleRate, int blockSize);

    /** The rate of the last prepare. (The hosted instance's own getSampleRate() is 0 through the
        framework's LV2 hosting.) */
    double getPreparedSampleRate() const noexcept { return preparedSampleRate; }

    /** Runs `numBlocks` blocks of silence and the message loop briefly after each, so that pending
        parameter changes reach the plug-in and its notifications (latency, parameter echoes) come
        back. */
    void pump (int numBlocks = 1);

    /** Pumps until the host reports `expected` samples of latency or `timeoutMs` passes; true when
        it got there. */
    bool waitForLatency (int expected, int timeoutMs);

    /** The host's saved state of the instance. */
    juce::MemoryBlock saveState();

    /** Restores a saved state and pumps, so the restored values are visible to the host. */
    void loadState (const juce::MemoryBlock& state);

private:
    HostedPlugin (Format, std::unique_ptr<juce::AudioPluginInstance>);

    Format format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::map<juce::String, juce::AudioProcessorParameter*> parametersById;
    juce::AudioBuffer<float> silence;
    juce::MidiBuffer midi;
    int preparedBlockSize = defaultBlockSize;
    double preparedSampleRate = defaultSampleRate;
};

} // namespace sorrel::hosttest
