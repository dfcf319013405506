/*
 * Renders bench results and parameter lists as plain text or JSON. formatResultText and
 * formatResultJson read the same BenchResult fields. The two parameter listings share
 * hostParameterId and displayedValueStrings with the lookup code, so the IDs and choices they show
 * use the same forms that --set matches against. levelChangeDb supplies the level figure from two
 * signal energies.
 */
#include "Report.h"

#include "ParameterLookup.h"
#include "ParameterValue.h"

#include <cmath>

namespace corvo::bench
{

namespace
{
    constexpr int maxTextLength = 1024;
    constexpr int timeDecimals = 2;
    constexpr int shareDecimals = 3;
    constexpr int levelDecimals = 2;
    constexpr double percent = 100.0;
    // Energies are powers, so a ratio becomes decibels at 10 per decade.
    constexpr double decibelsPerPowerRatio = 10.0;

    juce::String fixed (double value, int decimals)
    {
        return juce::String (value, decimals);
    }

    juce::var parameterObject (const AppliedParameter& parameter)
    {
        // The var takes the reference-counted object straight away and owns it from then on.
        auto* object = new juce::DynamicObject();
        object->setProperty ("query", parameter.query);
        object->setProperty ("id", parameter.hostId);
        object->setProperty ("name", parameter.name);
        object->setProperty ("normalised", parameter.normalised);
        object->setProperty ("text", parameter.text);
        return juce::var (object);
    }

    juce::var listedParameter (const juce::AudioProcessorParameter& parameter)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("index", parameter.getParameterIndex());
        object->setProperty ("id", hostParameterId (parameter));
        object->setProperty ("name", parameter.getName (maxTextLength));
        // "value" is the current display text, while "normalised" is the host's 0..1 value for the
        // same setting.
        object->setProperty ("value", parameter.getCurrentValueAsText());
        object->setProperty ("normalised", parameter.getValue());
        object->setProperty ("min", parameter.getText (0.0f, maxTextLength));
        object->setProperty ("max", parameter.getText (1.0f, maxTextLength));
        juce::Array<juce::var> choices;

        // Continuous parameters give an empty array here rather than no key.
        for (const auto& choice : displayedValueStrings (parameter))
            choices.add (choice);

        object->setProperty ("choices", choices);
        return juce::var (object);
    }
} // namespace

std::optional<double> levelChangeDb (double inputEnergy, double outputEnergy)
{
    // The negated test also refuses NaN, so silence on either side or a bad energy gives no value.
    // Example: output energy twice the input gives 10 * log10 2, about 3.01 dB; a quarter of it
    // gives about -6.02 dB.
    if (! (inputEnergy > 0.0 && outputEnergy > 0.0))
        return std::nullopt;

    return decibelsPerPowerRatio * std::log10 (outputEnergy / inputEnergy);
}

juce::String formatResultText (const BenchResult& r)
{
    const auto& s = r.stats;
    juce::String text;
    // Labels are padded to one width so the values line up in a column.
    text << "plug-in       " << r.pluginName << " (" << r.format << ", " << r.location << ")\n"
         << "rate          " << r.sampleRate << " Hz, block " << r.blockSize << ", " << r.channels << " channel"
         << (r.channels == 1 ? "" : "s") << "\n"
         << "latency       " << r.latencySamples << " samples reported\n";

    for (const auto& p : r.parameters)
        text << "set           " << p.name << " (" << p.hostId << ") = " << p.text << "\n";

    text << "blocks        " << s.numBlocks << " measured, after " << r.warmupBlocks << " not timed\n"
         << "mean          " << fixed (s.meanMicros, timeDecimals) << " us\n"
         << "p99           " << fixed (s.p99Micros, timeDecimals) << " us\n"
         << "max           " << fixed (s.maxMicros, timeDecimals) << " us\n"
         << "budget        " << fixed (s.budgetMicros, timeDecimals) << " us per block\n"
         << "core share    " << fixed (s.coreShare * percent, shareDecimals) << " % (mean / budget)\n"
         << "thread CPU    " << fixed (r.threadCpuShare * percent, shareDecimals) << " % of the audio measured\n"
         << "level         "
         << (r.levelChangeDb.has_value() ? fixed (*r.levelChangeDb, levelDecimals) + " dB" : juce::String ("-"))
         << " output RMS against input RMS\n";
    return text;
}

juce::String formatResultJson (const BenchResult& r)
{
    juce::Array<juce::var> parameters;

    for (const auto& p : r.parameters)
        parameters.add (parameterObject (p));

    auto* object = new juce::DynamicObject();
    object->setProperty ("plugin", r.pluginName);
    object->setProperty ("format", r.format);
    object->setProperty ("location", r.location);
    object->setProperty ("sampleRate", r.sampleRate);
    object->setProperty ("blockSize", r.blockSize);
    object->setProperty ("channels", r.channels);
    object->setProperty ("latencySamples", r.latencySamples);
    object->setProperty ("parameters", parameters);
    object->setProperty ("warmupBlocks", r.warmupBlocks);
    object->setProperty ("blocks", r.stats.numBlocks);
    object->setProperty ("meanMicros", r.stats.meanMicros);
    object->setProperty ("p99Micros", r.stats.p99Micros);
    object->setProperty ("maxMicros", r.stats.maxMicros);
    object->setProperty ("budgetMicros", r.stats.budgetMicros);
    object->setProperty ("coreShare", r.stats.coreShare);
    object->setProperty ("threadCpuShare", r.threadCpuShare);
    // A missing level change becomes JSON null rather than a number.
    object->setProperty ("levelChangeDb", r.levelChangeDb.has_value() ? juce::var (*r.levelChangeDb) : juce::var());
    // The true argument writes the JSON on a single line.
    return juce::JSON::toString (juce::var (object), true);
}

juce::String formatParameterListText (juce::AudioPluginInstance& instance)
{
    juce::String text;
    text << instance.getName() << ": " << instance.getParameters().size() << " parameters\n"
         << "index | ID | name | value | range | choices\n";

    // One row per parameter, in the instance's order, with fields separated by " | " to match the
    // header line above.
    for (const auto* parameter : instance.getParameters())
        text << parameter->getParameterIndex() << " | " << hostParameterId (*parameter) << " | "
             << parameter->getName (maxTextLength) << " | " << parameter->getCurrentValueAsText() << " | "
             << parameter->getText (0.0f, maxTextLength) << " .. " << parameter->getText (1.0f, maxTextLength) << " | "
             << displayedValueStrings (*parameter).joinIntoString (", ") << "\n";

    return text;
}

juce::String formatParameterListJson (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::var> parameters;

    for (const auto* parameter : instance.getParameters())
        parameters.add (listedParameter (*parameter));

    auto* object = new juce::DynamicObject();
    object->setProperty ("plugin", instance.getName());
    object->setProperty ("parameters", parameters);
    // Written as one-line JSON like the result report; each entry also carries the index, both
    // range ends and the choices.
    return juce::JSON::toString (juce::var (object), true);
}

} // namespace corvo::bench
