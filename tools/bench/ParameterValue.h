#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvo::bench
{

/** A --set value turned into what the host gives the parameter. */
struct ResolvedValue
{
    float normalised = 0.0f; ///< the host's 0..1 value
    juce::String text; ///< how the plug-in displays it
};

/** The words a discrete parameter displays, one per step (empty for continuous parameters and for
    discrete ones with too many steps to be words). The hosting code lists them for LV2
    enumerations only; for the others they are read off the plug-in's display of each step. */
juce::StringArray displayedValueStrings (const juce::AudioProcessorParameter& parameter);

/** The host value for `valueText` on `parameter`.

    "norm:X" gives X (0 to 1) as it is. A switch also takes on/off, true/false, yes/no and 1/0. A word that
    is one of the parameter's value strings (ignoring case) is given in the plug-in's own spelling.
    Anything else goes through the plug-in's text-to-value conversion, and the result must display
    as what was asked: a number within the displayed precision (or 1 %), a word exactly (ignoring
    case). That catches values out of range (clamped), words the plug-in does not know, and
    conversions that read the text as a normalised value instead of in the parameter's units.

    Throws BenchError (ExitCode::invalidValue) saying what the plug-in made of the value. */
ResolvedValue resolveValue (const juce::AudioProcessorParameter& parameter, const juce::String& valueText);

} // namespace corvo::bench
