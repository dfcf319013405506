/*
 * Parses every --set text into assignments up front, then brings a processor to the requested
 * settings by loading the state file and applying the assignments in order. It also reads the
 * phase mode back as a choice index.
 */
#include "ProcessorSettings.h"

#include "SettingsFile.h"

namespace corvo::render
{

std::vector<ParameterAssignment> parseAssignments (const juce::StringArray& texts)
{
    std::vector<ParameterAssignment> assignments;

    for (const auto& text : texts)
        assignments.push_back (parseAssignment (text));

    return assignments;
}

void applySettings (CorvoEQAudioProcessor& processor, const juce::File& stateFile,
                    const std::vector<ParameterAssignment>& assignments)
{
    // A default-constructed File means no state file was given, and loading is skipped.
    if (stateFile != juce::File())
        loadSettingsFile (processor, stateFile);

    for (const auto& assignment : assignments)
        applyAssignment (processor, assignment);
}

int currentPhaseMode (CorvoEQAudioProcessor& processor)
{
    const auto* parameter = findProcessorParameter (processor, "phaseMode");
    // A missing phaseMode parameter reads as index 0. The value in units is rounded to the nearest
    // choice index.
    return parameter == nullptr ? 0 : juce::roundToInt (currentValue (*parameter));
}

} // namespace corvo::render
