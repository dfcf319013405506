#include "ParameterAssignment.h"

#include "RenderError.h"
#include "TextParsing.h"

#include <cmath>

namespace corvo::render
{

namespace
{
    constexpr int displayDecimals = 4;

    [[noreturn]] void invalidValue (const ParameterSpec& spec, const juce::String& problem)
    {
        throw RenderError (
            ExitCode::invalidValue,
            (problem + " for '" + spec.id + "'; it takes " + describeAcceptedValues (spec)).toStdString());
    }

    juce::String describeChoices (const juce::StringArray& choices)
    {
        juce::StringArray numbered;
        for (int i = 0; i < choices.size(); ++i)
            numbered.add (juce::String (i) + " \"" + choices[i] + "\"");

        return numbered.joinIntoString (", ");
    }

    float parseFloatValue (const ParameterSpec& spec, const juce::String& text)
    {
        auto number = text.trim();

        if (spec.unit.isNotEmpty() && number.endsWithIgnoreCase (spec.unit))
            number = number.dropLastCharacters (spec.unit.length());

        const auto number64 = parseNumber (number);

        if (! number64.has_value())
            invalidValue (spec, "'" + text + "' is not a number");

        // Compared in 32 bits, as the range is stored: "0.1" must match the bound 0.1f.
        const auto value = (float) *number64;

        if (! std::isfinite (value) || value < spec.start || value > spec.end)
            invalidValue (spec, "value " + formatNumber (*number64) + " is out of range");

        return value;
    }

    float parseToggleValue (const ParameterSpec& spec, const juce::String& text)
    {
        const auto word = text.trim().toLowerCase();

        if (word == "1" || word == "on" || word == "true")
            return 1.0f;

        if (word == "0" || word == "off" || word == "false")
            return 0.0f;

        invalidValue (spec, "'" + text + "' is not a switch value");
    }

    float parseChoiceValue (const ParameterSpec& spec, const juce::String& text)
    {
        const auto trimmed = text.trim();

        for (int i = 0; i < spec.choices.size(); ++i)
            if (spec.choices[i].equalsIgnoreCase (trimmed))
                return (float) i;

        if (const auto index = parseInteger (trimmed); index.has_value() && *index >= 0 && *index < spec.choices.size())
            return (float) *index;

        invalidValue (spec, "'" + text + "' is not one of the choices");
    }
} // namespace

juce::String formatNumber (double value)
{
    auto text = juce::String (value, displayDecimals);

    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text == "-0" ? juce::String ("0") : text;
}

double tidyNumber (double value)
{
    return formatNumber (value).getDoubleValue();
}

juce::String describeAcceptedValues (const ParameterSpec& spec)
{
    switch (spec.kind)
    {
        case ParameterKind::toggle:
            return "0/1, on/off or true/false";
        case ParameterKind::choice:
            return "one of " + describeChoices (spec.choices) + " (text or index)";
        case ParameterKind::floating:
            break;
    }

    auto range = formatNumber (spec.start) + " to " + formatNumber (spec.end);
    if (spec.unit.isNotEmpty())
        range << " " << spec.unit;

    return range;
}

juce::String formatParameterValue (const ParameterSpec& spec, float value)
{
    switch (spec.kind)
    {
        case ParameterKind::toggle:
            return value > 0.5f ? "on" : "off";
        case ParameterKind::choice:
            return spec.choices[juce::jlimit (0, spec.choices.size() - 1, (int) value)];
        case ParameterKind::floating:
            break;
    }

    auto text = formatNumber (value);
    if (spec.unit.isNotEmpty())
        text << " " << spec.unit;

    return text;
}

float parseParameterValue (const ParameterSpec& spec, const juce::String& text)
{
    switch (spec.kind)
    {
        case ParameterKind::toggle:
            return parseToggleValue (spec, text);
        case ParameterKind::choice:
            return parseChoiceValue (spec, text);
        case ParameterKind::floating:
            break;
    }

    return parseFloatValue (spec, text);
}

ParameterAssignment parseAssignment (const juce::String& text)
{
    if (! text.containsChar ('='))
        throw RenderError (ExitCode::usage, ("--set expects ID=VALUE, not '" + text + "'").toStdString());

    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = text.fromFirstOccurrenceOf ("=", false, false);
    const auto index = findParameterIndex (id);

    if (index < 0)
    {
        juce::StringArray ids;
        for (const auto& spec : parameterCatalogue())
            ids.add (spec.id);

        auto message = "unknown parameter '" + id + "'";
        const auto suggestion = closestMatch (id, ids);

        if (suggestion.isNotEmpty())
            message << "; did you mean '" << suggestion << "'?";
        else
            message << "; sorrel-render --list-params shows every ID";

        throw RenderError (ExitCode::unknownParameter, message.toStdString());
    }

    const auto& spec = parameterCatalogue()[(size_t) index];
    return { index, spec.id, parseParameterValue (spec, valueText) };
}

juce::RangedAudioParameter* findProcessorParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return ranged;

    return nullptr;
}

float currentValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

void applyAssignment (juce::AudioProcessor& processor, const ParameterAssignment& assignment)
{
    auto* parameter = findProcessorParameter (processor, assignment.id);

    if (parameter == nullptr)
        throw RenderError (
            ExitCode::internalError,
            ("the processor has no parameter '" + assignment.id + "' although the catalogue lists it").toStdString());

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (assignment.value));
}

} // namespace corvo::render
