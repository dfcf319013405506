#pragma once

#include "BenchOptions.h"
#include "Report.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvo::bench
{

/** Measures a freshly created `instance` as `options` ask, in the order a host sets a plug-in up:
    channels, prepareToPlay, the --set parameters, then the blocks (timeBlocks), and sums it all up.
    `format` and `location` only label the result.

    Parameters are set after prepareToPlay because LV2 hosting re-creates the plug-in there and
    restores the state it saves from its ports, which do not yet hold values set since the last block:
    set before, they would silently fall back to their defaults.

    Throws BenchError for a layout the plug-in refuses or an assignment it cannot take.
    Threading: message thread only. */
BenchResult runBenchmark (juce::AudioPluginInstance& instance, const juce::String& format, const juce::String& location,
                          const BenchOptions& options);

} // namespace corvo::bench
