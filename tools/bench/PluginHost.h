#pragma once

#include "PluginReference.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace corvo::bench
{

/** Finds and instantiates plug-ins through the framework's VST3 and LV2 hosting.

    The LV2 hosting builds a lilv world and scans the default LV2 folders when it is made, which is
    slow, so it is made only when an LV2 plug-in is asked for; the folders in LV2_PATH are scanned
    then too (the hosting itself looks only in ~/.lv2, /usr/lib/lv2 and /usr/local/lib/lv2). The
    world must outlive every instance made from it: destroy instances before their PluginHost.

    Threading: message thread only. */
class PluginHost
{
public:
    PluginHost();
    ~PluginHost();

    /** An instance of the plug-in `reference` names, created for `sampleRate` and `blockSize`.
        Throws BenchError (ExitCode::loadError) saying what could not be found or loaded. */
    std::unique_ptr<juce::AudioPluginInstance> load (const PluginReference& reference, double sampleRate,
                                                     int blockSize);

private:
    juce::PluginDescription describeVst3 (const juce::String& bundle);
    juce::PluginDescription describeLv2 (const PluginReference& reference);
    juce::String lv2UriInBundle (const juce::String& bundle);
    juce::LV2PluginFormat& lv2Format();

    juce::VST3PluginFormat vst3;
    std::unique_ptr<juce::LV2PluginFormat> lv2;
};

} // namespace corvo::bench
