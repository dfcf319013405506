/*
 * Prepares a loaded instance for a run: useChannels settles the main bus layout before playback,
 * and applyAssignments resolves and sets each --set value afterwards. Lookup and value checks come
 * from findParameter and resolveValue, whose BenchErrors pass through unchanged.
 */
#include "PluginSetup.h"

#include "BenchError.h"
#include "ParameterLookup.h"
#include "ParameterValue.h"

namespace corvo::bench
{

namespace
{
    constexpr int maxNameLength = 1024;

    juce::String describeLayout (const juce::AudioProcessor::BusesLayout& layout)
    {
        // Only the first bus of each direction is described, as its channel count or "none",
        // giving for example "2 in, 2 out".
        const auto main = [] (const juce::Array<juce::AudioChannelSet>& buses)
        { return buses.isEmpty() ? juce::String ("none") : juce::String (buses.getReference (0).size()); };

        return main (layout.inputBuses) + " in, " + main (layout.outputBuses) + " out";
    }
} // namespace

void useChannels (juce::AudioPluginInstance& instance, int channels)
{
    const auto before = instance.getBusesLayout();

    // Buses that already have the count stay as they are, whatever their kind: hosting gives LV2
    // ports without a speaker designation as discrete channels, which a stereo layout would not match.
    const auto fits = [channels] (const juce::Array<juce::AudioChannelSet>& buses)
    { return buses.isEmpty() || buses.getReference (0).size() == channels; };

    // A plug-in with no main buses at all, or whose main buses already have the count, is left
    // untouched.
    if (fits (before.inputBuses) && fits (before.outputBuses))
        return;

    // Each attempt changes the first input and output bus together, and the first layout the
    // plug-in accepts is kept.
    for (const auto& set :
         { juce::AudioChannelSet::canonicalChannelSet (channels), juce::AudioChannelSet::discreteChannels (channels) })
    {
        auto wanted = before;

        if (! wanted.inputBuses.isEmpty())
            wanted.inputBuses.getReference (0) = set;

        if (! wanted.outputBuses.isEmpty())
            wanted.outputBuses.getReference (0) = set;

        if (instance.setBusesLayout (wanted))
            return;
    }

    throw BenchError (ExitCode::loadError,
                      (instance.getName() + " does not run with " + juce::String (channels) +
                       (channels == 1 ? " channel" : " channels") + "; its main buses have " + describeLayout (before))
                          .toStdString());
}

std::vector<AppliedParameter> applyAssignments (juce::AudioPluginInstance& instance,
                                                const std::vector<ParameterAssignment>& assignments)
{
    std::vector<AppliedParameter> applied;

    for (const auto& assignment : assignments)
    {
        auto& parameter = findParameter (instance.getParameters(), assignment.parameter);
        const auto value = resolveValue (parameter, assignment.value);
        // Assignments apply in order, so a later one to the same parameter wins; a throw leaves
        // the earlier ones set.
        parameter.setValueNotifyingHost (value.normalised);

        // Records the query as written next to the parameter it found, so a report can show both.
        applied.push_back ({ assignment.parameter, hostParameterId (parameter), parameter.getName (maxNameLength),
                             value.normalised, value.text });
    }

    return applied;
}

} // namespace corvo::bench
