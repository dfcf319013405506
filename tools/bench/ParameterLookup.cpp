/*
 * Turns a parameter ID or name typed on the command line into one parameter of a plug-in, and
 * words every failure as a BenchError that lists candidates. findParameter runs a fixed sequence
 * of matchers through matching, which keeps the parameters' own order, and describe and listOf
 * render the parameters a message names. Every helper reads IDs through hostParameterId, so
 * matching and messages agree on one ID form.
 */
#include "ParameterLookup.h"

#include "BenchError.h"

#include <functional>

namespace corvo::bench
{

namespace
{
    /** How many near names an "unknown parameter" message offers. */
    constexpr int maxSuggestions = 6;

    using Parameters = juce::Array<juce::AudioProcessorParameter*>;
    using Matcher = std::function<bool (const juce::AudioProcessorParameter&)>;

    // Renders a parameter as its name in quotes and its host ID in brackets, such as "Gain"
    // (sym:g_0).
    juce::String describe (const juce::AudioProcessorParameter& parameter)
    {
        return "\"" + parameter.getName (1024) + "\" (" + hostParameterId (parameter) + ")";
    }

    Parameters matching (const Parameters& parameters, const Matcher& matches)
    {
        Parameters found;

        for (auto* parameter : parameters)
            if (matches (*parameter))
                found.add (parameter);

        return found;
    }

    juce::String listOf (const Parameters& parameters)
    {
        juce::StringArray names;

        for (auto* parameter : parameters)
            names.add (describe (*parameter));

        return names.joinIntoString (", ");
    }

    [[noreturn]] void fail (const juce::String& message)
    {
        throw BenchError (ExitCode::unknownParameter, message.toStdString());
    }
} // namespace

// Only the hosting code's parameter class carries an ID; any other parameter falls back to its
// index written in decimal.
juce::String hostParameterId (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    return juce::String (parameter.getParameterIndex());
}

juce::String shortParameterId (const juce::String& hostId)
{
    return hostId.fromLastOccurrenceOf (":", false, false);
}

juce::String juceVst3ParameterNumber (const juce::String& juceParameterId)
{
    constexpr juce::uint32 withoutTopBit = 0x7fffffffu;
    // The hash is cast to unsigned before masking, so the result is always written as a
    // non-negative decimal.
    return juce::String ((juce::uint32) juceParameterId.hashCode() & withoutTopBit);
}

juce::AudioProcessorParameter& findParameter (const Parameters& parameters, const juce::String& query)
{
    const auto wanted = query.trim();

    // Order matters: an exact host ID wins over a short ID, which wins over a name, so a name that
    // equals another parameter's ID still reaches the parameter with that ID.
    const Matcher steps[] = {
        [&] (const juce::AudioProcessorParameter& p) { return hostParameterId (p) == wanted; },
        [&] (const juce::AudioProcessorParameter& p) { return shortParameterId (hostParameterId (p)) == wanted; },
        [&] (const juce::AudioProcessorParameter& p) { return p.getName (1024).trim().equalsIgnoreCase (wanted); },
        [&] (const juce::AudioProcessorParameter& p)
        { return hostParameterId (p) == juceVst3ParameterNumber (wanted); },
    };

    for (const auto& step : steps)
    {
        const auto found = matching (parameters, step);

        if (found.size() == 1)
            return *found.getFirst();

        // An ambiguous step stops the search at once; later steps are not tried, even if one of
        // them would find a single parameter.
        if (found.size() > 1)
            fail ("\"" + wanted + "\" names " + juce::String (found.size()) + " parameters: " + listOf (found) +
                  "; use a host ID");
    }

    auto near = matching (
        parameters, [&] (const juce::AudioProcessorParameter& p)
        { return hostParameterId (p).containsIgnoreCase (wanted) || p.getName (1024).containsIgnoreCase (wanted); });
    // Keeps at most the first maxSuggestions near matches, in parameter order.
    near.removeRange (maxSuggestions, near.size());

    fail ("no parameter \"" + wanted + "\"" + (near.isEmpty() ? juce::String() : "; did you mean " + listOf (near)) +
          "? --list-params shows them all");
}

} // namespace corvo::bench
