#pragma once

#include "parameters/ParameterCatalogue.h"

namespace corvo::render
{

/** One parsed "--set ID=VALUE": the catalogue entry and the value in the parameter's own units
    (Hz, dB, ms, %, a choice index, or 0/1 for a switch). */
struct ParameterAssignment
{
    int index = -1; ///< position in parameterCatalogue()
    juce::String id;
    float value = 0.0f;
};

/** Parses "ID=VALUE" against the catalogue.

    Throws RenderError: ExitCode::usage when there is no '=', ExitCode::unknownParameter for an ID
    that does not exist (naming the closest ID), ExitCode::invalidValue when the value does not
    fit the parameter (naming its range or listing its choices). */
ParameterAssignment parseAssignment (const juce::String& text);

/** Reads VALUE for one parameter.
    - float: a number, optionally followed by the parameter's unit ("-4.5dB", "2500 Hz"), inside
      the range; the parameter snaps it to its step when applied;
    - choice: the choice's text, ignoring case, or its index. Text is tried first because some
      choice texts are numbers themselves ("20", "30" of the passive low frequency);
    - switch: 0, 1, on, off, true or false.
    Throws RenderError with ExitCode::invalidValue. */
float parseParameterValue (const ParameterSpec& entry, const juce::String& text);

/** Sets the processor's parameter the way a host automates it (normalised, notifying listeners). */
void applyAssignment (juce::AudioProcessor& processor, const ParameterAssignment& assignment);

/** The processor's parameter with this ID, or nullptr. */
juce::RangedAudioParameter* findProcessorParameter (juce::AudioProcessor& processor, const juce::String& id);

/** The current value of a parameter in its own units. */
float currentValue (const juce::RangedAudioParameter& parameter);

/** A continuous value at its parameter's precision: the decimals of its step, or six significant
    digits where it has none. Other kinds come back unchanged. */
double roundToParameterPrecision (const ParameterSpec& entry, double value);

/** A value as a person reads it, at its parameter's precision: "2500 Hz", "-4.5 dB", "on",
    "Linear Phase". */
juce::String formatParameterValue (const ParameterSpec& entry, float value);

/** What a parameter accepts: "-18 to 18 dB", "on/off", or the numbered choice list. */
juce::String describeAcceptedValues (const ParameterSpec& entry);

/** A number without trailing zeros, at most four decimals: 12.4, 20000, 0.1. */
juce::String formatNumber (double value);

/** The value formatNumber shows, as a number: 32-bit values such as 0.1f become 0.1 again
    instead of 0.100000001490116 in JSON. */
double tidyNumber (double value);

} // namespace corvo::render
