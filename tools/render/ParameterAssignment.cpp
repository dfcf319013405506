/*
 * Converts between command-line text and catalogue parameter values and applies them to a
 * processor. parseAssignment splits ID=VALUE, looks up the ID, and dispatches on the parameter
 * kind to a parser that throws RenderError naming the accepted values. applyAssignment then finds
 * the processor's parameter by the same ID and sets it in normalised form. The formatting side
 * rounds continuous values to their step, or to six significant digits, before formatNumber strips
 * trailing zeros, so listings and error messages show numbers the same way.
 */
#include "ParameterAssignment.h"

#include "RenderError.h"
#include "TextParsing.h"

#include <cmath>

namespace corvo::render
{

namespace
{
    constexpr int displayDecimals = 4;

    [[noreturn]] void invalidValue (const ParameterSpec& entry, const juce::String& problem)
    {
        throw RenderError (
            ExitCode::invalidValue,
            (problem + " for '" + entry.id + "'; it takes " + describeAcceptedValues (entry)).toStdString());
    }

    juce::String describeChoices (const juce::StringArray& choices)
    {
        juce::StringArray numbered;
        for (int i = 0; i < choices.size(); ++i)
            numbered.add (juce::String (i) + " \"" + choices[i] + "\"");

        return numbered.joinIntoString (", ");
    }

    float parseFloatValue (const ParameterSpec& entry, const juce::String& text)
    {
        auto number = text.trim();

        // The unit is removed ignoring case: "-4.5dB" and "-4.5 DB" both leave "-4.5".
        if (entry.unit.isNotEmpty() && number.endsWithIgnoreCase (entry.unit))
            number = number.dropLastCharacters (entry.unit.length());

        const auto number64 = parseNumber (number);

        if (! number64.has_value())
            invalidValue (entry, "'" + text + "' is not a number");

        // Compared in 32 bits, as the range is stored: "0.1" must match the bound 0.1f.
        const auto value = (float) *number64;

        // isfinite rejects NaN and doubles beyond float range that the cast turned into infinity
        // (1e40 becomes +inf). The message shows the number as typed, before the cast.
        if (! std::isfinite (value) || value < entry.start || value > entry.end)
            invalidValue (entry, "value " + formatNumber (*number64) + " is out of range");

        return value;
    }

    float parseToggleValue (const ParameterSpec& entry, const juce::String& text)
    {
        const auto word = text.trim().toLowerCase();

        if (word == "1" || word == "on" || word == "true")
            return 1.0f;

        if (word == "0" || word == "off" || word == "false")
            return 0.0f;

        // invalidValue never returns, so no value is needed after it.
        invalidValue (entry, "'" + text + "' is not a switch value");
    }

    float parseChoiceValue (const ParameterSpec& entry, const juce::String& text)
    {
        const auto trimmed = text.trim();

        for (int i = 0; i < entry.choices.size(); ++i)
            if (entry.choices[i].equalsIgnoreCase (trimmed))
                return (float) i;

        // Only reached when no choice text matched. The index must lie inside the choice list.
        if (const auto index = parseInteger (trimmed);
            index.has_value() && *index >= 0 && *index < entry.choices.size())
            return (float) *index;

        invalidValue (entry, "'" + text + "' is not one of the choices");
    }
} // namespace

juce::String formatNumber (double value)
{
    // juce::String with four decimals gives "12.4000" or "20000.0000". Zeros are trimmed only when
    // a dot exists, so "20000" is never cut down to "2". Trimming the dot afterwards turns
    // "20000." into "20000".
    auto text = juce::String (value, displayDecimals);

    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    // A small negative value such as -0.00001 formats as "-0.0000" and then "-0", which is shown
    // as "0".
    return text == "-0" ? juce::String ("0") : text;
}

double tidyNumber (double value)
{
    // Round-trips through the text: 0.1f becomes "0.1" and then the double 0.1.
    return formatNumber (value).getDoubleValue();
}

juce::String describeAcceptedValues (const ParameterSpec& entry)
{
    switch (entry.kind)
    {
        case ParameterKind::toggle:
            return "0/1, on/off or true/false";
        case ParameterKind::choice:
            return "one of " + describeChoices (entry.choices) + " (text or index)";
        case ParameterKind::floating:
            break;
    }

    auto range = formatNumber (entry.start) + " to " + formatNumber (entry.end);
    if (entry.unit.isNotEmpty())
        range << " " << entry.unit;

    return range;
}

double roundToParameterPrecision (const ParameterSpec& entry, double value)
{
    if (entry.kind != ParameterKind::floating || ! std::isfinite (value))
        return value;

    if (entry.step > 0.0f)
    {
        // As many decimals as the step has: 0.1 -> 1, 0.01 -> 2, 1 -> 0.
        constexpr double stepSlack = 1.0e-6;
        // The slack keeps float error from adding a decimal. Step 0.01f gives -log10 of about
        // 2.000000001, and subtracting 1e-6 makes the ceiling 2, not 3. Step 0.5 gives 1 decimal.
        // Step 10 gives -1, which is raised to 0.
        const auto decimals = juce::jmax (0, (int) std::ceil (-std::log10 ((double) entry.step) - stepSlack));
        const auto scale = std::pow (10.0, decimals);
        return std::round (value * scale) / scale;
    }

    // Zero is returned early because log10 of 0 is minus infinity.
    if (value == 0.0)
        return value;

    // A continuous value comes back from its normalised form with an error in the seventh
    // significant digit of a 32-bit float (1000 Hz reads 999.9997); six digits are what was set.
    constexpr int significantDigits = 6;
    // For 999.9997 the magnitude is 2 and the scale is 10^3, so round(999999.7) / 1000 gives 1000.
    const auto magnitude = (int) std::floor (std::log10 (std::abs (value)));
    const auto scale = std::pow (10.0, significantDigits - 1 - magnitude);
    return std::round (value * scale) / scale;
}

juce::String formatParameterValue (const ParameterSpec& entry, float value)
{
    switch (entry.kind)
    {
        case ParameterKind::toggle:
            // A switch reads as on above one half, so values near 1 from normalisation still
            // count.
            return value > 0.5f ? "on" : "off";
        case ParameterKind::choice:
            // The index is clamped, so a value outside the list shows the first or last choice
            // instead of reading out of bounds.
            return entry.choices[juce::jlimit (0, entry.choices.size() - 1, (int) value)];
        case ParameterKind::floating:
            break;
    }

    auto text = formatNumber (roundToParameterPrecision (entry, value));
    if (entry.unit.isNotEmpty())
        text << " " << entry.unit;

    return text;
}

float parseParameterValue (const ParameterSpec& entry, const juce::String& text)
{
    switch (entry.kind)
    {
        case ParameterKind::toggle:
            return parseToggleValue (entry, text);
        case ParameterKind::choice:
            return parseChoiceValue (entry, text);
        case ParameterKind::floating:
            break;
    }

    return parseFloatValue (entry, text);
}

ParameterAssignment parseAssignment (const juce::String& text)
{
    if (! text.containsChar ('='))
        throw RenderError (ExitCode::usage, ("--set expects ID=VALUE, not '" + text + "'").toStdString());

    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    // Everything after the first '=' is the value, so the value may itself contain '='. The
    // parsers trim it.
    const auto valueText = text.fromFirstOccurrenceOf ("=", false, false);
    const auto index = findParameterIndex (id);

    if (index < 0)
    {
        juce::StringArray ids;
        for (const auto& entry : parameterCatalogue())
            ids.add (entry.id);

        auto message = "unknown parameter '" + id + "'";
        // A suggestion is offered only when closestMatch returns one; otherwise the message points
        // to the full list.
        const auto suggestion = closestMatch (id, ids);

        if (suggestion.isNotEmpty())
            message << "; did you mean '" << suggestion << "'?";
        else
            message << "; sorrel-render --list-params shows every ID";

        throw RenderError (ExitCode::unknownParameter, message.toStdString());
    }

    const auto& entry = parameterCatalogue()[(size_t) index];
    // findParameterIndex returns a catalogue position, so it doubles as the index into
    // parameterCatalogue().
    return { index, entry.id, parseParameterValue (entry, valueText) };
}

juce::RangedAudioParameter* findProcessorParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    // Linear search over the ranged parameters only; the first ID match wins.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return ranged;

    return nullptr;
}

float currentValue (const juce::RangedAudioParameter& parameter)
{
    // getValue is normalised, so it is mapped back into the parameter's own units.
    return parameter.convertFrom0to1 (parameter.getValue());
}

void applyAssignment (juce::AudioProcessor& processor, const ParameterAssignment& assignment)
{
    auto* parameter = findProcessorParameter (processor, assignment.id);

    // Reaching this means the catalogue and the processor disagree, which is why it is an internal
    // error and not a usage error.
    if (parameter == nullptr)
        throw RenderError (
            ExitCode::internalError,
            ("the processor has no parameter '" + assignment.id + "' although the catalogue lists it").toStdString());

    // The value in units is normalised first, because the host-facing setter takes 0..1.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (assignment.value));
}

} // namespace corvo::render
