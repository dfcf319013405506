#pragma once

#include "BlockStatistics.h"
#include "PluginSetup.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace corvo::bench
{

/** Everything a measurement prints. */
struct BenchResult
{
    juce::String pluginName;
    juce::String format; ///< "VST3" or "LV2"
    juce::String location; ///< the bundle path or LV2 URI it was loaded from
    double sampleRate = 0.0;
    int blockSize = 0;
    int channels = 0;
    int latencySamples = 0;
    int warmupBlocks = 0;
    std::vector<AppliedParameter> parameters;
    BlockStatistics stats;
    double threadCpuShare = 0.0; ///< CPU time of the audio thread / audio duration measured
    std::optional<double> levelChangeDb; ///< output RMS against input RMS; nothing without input or output
};

/** The output level against the input's in dB, from their energies over the same blocks; nothing
    when either is silent. */
std::optional<double> levelChangeDb (double inputEnergy, double outputEnergy);

/** The result for people: one fact a line, times in microseconds, shares in percent. */
juce::String formatResultText (const BenchResult& result);

/** The result as one JSON object (times in microseconds, shares as fractions of one core), for
    scripts such as compare-peers.sh. */
juce::String formatResultJson (const BenchResult& result);

/** Every parameter of `instance`: index, host ID, name, current value, the values at both ends of
    its range and, for a discrete one, its choices, as the plug-in displays them; one line each
    after a header. */
juce::String formatParameterListText (juce::AudioPluginInstance& instance);

/** The same as a JSON object with a "parameters" array. */
juce::String formatParameterListJson (juce::AudioPluginInstance& instance);

} // namespace corvo::bench
