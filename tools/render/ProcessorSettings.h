#pragma once

#include "ParameterAssignment.h"

#include "plugin/PluginProcessor.h"

#include <vector>

namespace corvo::render
{

/** Parses every --set before anything is opened, so a typo fails in milliseconds rather than
    after a long render. Throws RenderError (see parseAssignment). */
std::vector<ParameterAssignment> parseAssignments (const juce::StringArray& texts);

/** Brings the processor to the requested settings: the --state file first (it replaces every
    parameter, as a host's state restore does), then the assignments in order, so a later --set of
    the same ID wins. `stateFile` may be juce::File() for none. */
void applySettings (CorvoEQAudioProcessor& processor, const juce::File& stateFile,
                    const std::vector<ParameterAssignment>& assignments);

/** The processor's phase mode as its choice index. */
int currentPhaseMode (CorvoEQAudioProcessor& processor);

} // namespace corvo::render
