#pragma once

#include "BenchOptions.h"

namespace corvo::bench
{

/** What the PLUGIN argument names, with its format decided. */
struct PluginReference
{
    PluginFormat format = PluginFormat::vst3; ///< vst3 or lv2, never automatic
    juce::String location; ///< an absolute bundle path, or an LV2 plug-in URI
    bool isBundle = true; ///< false only for an LV2 URI

    bool operator== (const PluginReference& other) const
    {
        return format == other.format && location == other.location && isBundle == other.isBundle;
    }
};

/** Decides how to load `plugin`. With `requested` automatic: a name ending in ".vst3" is a VST3
    bundle, one ending in ".lv2" an LV2 bundle, and anything that starts like a URI ("http:",
    "urn:") an LV2 URI. With --format lv2, an existing folder is a bundle and anything else a URI.
    Bundle paths are made absolute against the working directory.

    Throws BenchError (ExitCode::usage) when the format cannot be told. */
PluginReference resolvePluginReference (const juce::String& plugin, PluginFormat requested);

/** Every absolute IRI written as <...> in Turtle text, each once, in order of first appearance.
    Relative references (<plugin.so>) are left out. A bundle's manifest names its plug-ins this way. */
juce::StringArray absoluteIrisIn (const juce::String& turtle);

} // namespace corvo::bench
