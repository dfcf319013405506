/*
 * Turns a --set value into a normalised host value and checks it by reading the plug-in's display
 * back. resolveValue tries, in order, a norm: prefix, switch words for boolean parameters, then
 * the plug-in's text conversion, with words spelt as displayedValueStrings lists them. readsBackAs
 * compares what was asked with what the plug-in then shows. Every refusal goes through fail, which
 * names the parameter and its host ID.
 */
#include "ParameterValue.h"

#include "BenchError.h"
#include "NumberText.h"
#include "ParameterLookup.h"

#include <cmath>
#include <cstring>

namespace corvo::bench
{

namespace
{
    constexpr auto normalisedPrefix = "norm:";

    /** A number that reads back within this fraction of itself counts as the same (display rounding
        of plug-ins that show fewer digits than they keep). */
    constexpr double relativeTolerance = 0.01;

    constexpr int maxTextLength = 1024;

    /** Discrete parameters with more steps than this are numbers, not lists of words. */
    constexpr int maxListedSteps = 256;

    [[noreturn]] void fail (const juce::AudioProcessorParameter& parameter, const juce::String& message)
    {
        throw BenchError (
            ExitCode::invalidValue,
            (parameter.getName (maxTextLength) + " (" + hostParameterId (parameter) + "): " + message).toStdString());
    }

    // Case is ignored, so "ON" and "Yes" count; any other word falls through to the plug-in's own
    // conversion.
    std::optional<float> switchWordValue (const juce::String& text)
    {
        static const juce::StringArray onWords { "on", "true", "yes", "1" };
        static const juce::StringArray offWords { "off", "false", "no", "0" };

        if (onWords.contains (text, true))
            return 1.0f;

        if (offWords.contains (text, true))
            return 0.0f;

        return std::nullopt;
    }

    bool readsBackAs (const juce::String& asked, const juce::String& shown)
    {
        // "6", "-4.5dB" and "2.5 kHz" ask for numbers; anything else is a word.
        const auto askedNumber = parseDisplayedNumber (asked);

        if (! askedNumber.has_value())
            return shown.trim().equalsIgnoreCase (asked);

        const auto shownNumber = parseDisplayedNumber (shown);

        if (! shownNumber.has_value())
            return false;

        const auto wanted = askedNumber->value;
        // Example: asked "100", shown "99.5" gives a resolution of 0.05 while 1 % of 100 is 1.0,
        // so the tolerance is 1.0 and the 0.5 gap passes; asked "6", shown "0.0 dB" fails.
        const auto tolerance = juce::jmax (shownNumber->resolution, relativeTolerance * std::abs (wanted));
        return std::abs (shownNumber->value - wanted) <= tolerance;
    }

    juce::String choicesOf (const juce::StringArray& valueStrings)
    {
        return valueStrings.isEmpty() ? juce::String() : "; it takes " + valueStrings.joinIntoString (", ");
    }
} // namespace

juce::StringArray displayedValueStrings (const juce::AudioProcessorParameter& parameter)
{
    auto strings = parameter.getAllValueStrings();
    const auto steps = parameter.getNumSteps();

    // Only discrete parameters without listed strings are read off the display, one getText per
    // step; with 3 steps that is at 0, 0.5 and 1.
    if (strings.isEmpty() && parameter.isDiscrete() && steps >= 2 && steps <= maxListedSteps)
        for (int i = 0; i < steps; ++i)
            strings.add (parameter.getText ((float) i / (float) (steps - 1), maxTextLength));

    return strings;
}

ResolvedValue resolveValue (const juce::AudioProcessorParameter& parameter, const juce::String& valueText)
{
    const auto text = valueText.trim();

    if (text.startsWithIgnoreCase (normalisedPrefix))
    {
        const auto number = parseNumber (text.substring ((int) std::strlen (normalisedPrefix)));

        // The same test rejects text after the prefix that is not a whole number, such as "norm:"
        // or "norm:0.5x".
        if (! number.has_value() || *number < 0.0 || *number > 1.0)
            fail (parameter, "\"" + text + "\": a normalised value is a number from 0 to 1");

        const auto normalised = (float) *number;
        return { normalised, parameter.getText (normalised, maxTextLength) };
    }

    if (parameter.isBoolean())
        if (const auto value = switchWordValue (text))
            return { *value, parameter.getText (*value, maxTextLength) };

    const auto valueStrings = displayedValueStrings (parameter);
    const auto wordIndex = valueStrings.indexOf (text, true);
    // A match found ignoring case is passed on in the plug-in's spelling, so "LOW" becomes "Low"
    // before conversion.
    const auto spelt = wordIndex >= 0 ? valueStrings[wordIndex] : text;
    auto normalised = parameter.getValueForText (spelt);

    // Rejects NaN and infinities as well as values outside 0..1, before any display is asked for.
    if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
        fail (parameter, "the plug-in turns \"" + text + "\" into no value in its range; write norm:0..1");

    auto shown = parameter.getText (normalised, maxTextLength);

    // A plug-in that cannot read its own words back still displays step i at i / (steps - 1).
    if (wordIndex >= 0 && ! readsBackAs (spelt, shown))
    {
        // Falls back to the step position: the word at index 2 of 4 strings becomes 2 / 3, about
        // 0.667.
        normalised = (float) wordIndex / (float) (valueStrings.size() - 1);
        shown = parameter.getText (normalised, maxTextLength);
    }

    // For a word this compares against the word itself, so a plug-in that shows another word for
    // the fallback value is still refused.
    if (! readsBackAs (spelt, shown))
        fail (parameter, "the plug-in reads \"" + text + "\" as \"" + shown + "\"" + choicesOf (valueStrings) +
                             " (from \"" + parameter.getText (0.0f, maxTextLength) + "\" to \"" +
                             parameter.getText (1.0f, maxTextLength) + "\"); write norm:0..1 for a normalised value");

    return { normalised, shown };
}

} // namespace corvo::bench
