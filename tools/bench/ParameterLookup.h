#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvo::bench
{

/** The host's identifier of a parameter: the hosting code's getParameterID() (VST3: the plug-in's
    parameter number; LV2: "sym:" and the port symbol, or "des:" and the property URI), or the
    parameter's index for a parameter that has none. */
juce::String hostParameterId (const juce::AudioProcessorParameter& parameter);

/** The part of a host ID after its last ':' ("sym:g_0" -> "g_0", "des:https://x.org/eq:b1_gain"
    -> "b1_gain"); the ID itself when it has no ':'. */
juce::String shortParameterId (const juce::String& hostId);

/** The number a VST3 plug-in built with JUCE gives the parameter whose own ID is `juceParameterId`:
    the ID string's hash with the top bit cleared (the framework keeps VST3 parameter numbers
    positive for hosts that mishandle negative ones). */
juce::String juceVst3ParameterNumber (const juce::String& juceParameterId);

/** The one parameter that `query` names. Tried in turn, the first that matches anything decides:
    the exact host ID, the short ID, the name ignoring case and surrounding spaces, and last the
    host ID a JUCE-built VST3 gives a parameter whose own ID is `query` (so that "b3_gain" reaches
    our VST3 as it reaches our LV2).

    Throws BenchError (ExitCode::unknownParameter) when nothing matches, naming parameters whose ID or
    name contains the query, or when a step matches more than one, naming them. */
juce::AudioProcessorParameter& findParameter (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                              const juce::String& query);

} // namespace corvo::bench
