#pragma once

#include "BenchOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace corvo::bench
{

/** A --set assignment as the plug-in took it. */
struct AppliedParameter
{
    juce::String query; ///< the ID or name as written
    juce::String hostId; ///< the parameter it found (see hostParameterId)
    juce::String name;
    float normalised = 0.0f;
    juce::String text; ///< how the plug-in displays the value it was given
};

/** Asks the plug-in for `channels` channels on its main input (when it has one) and main output,
    as a standard layout or else as discrete channels; its other buses are left as they are, and so
    are main buses that already have that many channels. Call before prepareToPlay.
    Throws BenchError (ExitCode::loadError) when the plug-in refuses that layout. */
void useChannels (juce::AudioPluginInstance& instance, int channels);

/** Finds and sets each assigned parameter in order, as host automation would
    (setValueNotifyingHost); the plug-in receives the values with the next block it processes. Call
    after prepareToPlay, which may restore an LV2 plug-in's state from before the values were set.
    Throws BenchError for an unknown parameter or a value the plug-in cannot take. */
std::vector<AppliedParameter> applyAssignments (juce::AudioPluginInstance& instance,
                                                const std::vector<ParameterAssignment>& assignments);

} // namespace corvo::bench
