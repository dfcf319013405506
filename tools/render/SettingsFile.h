#pragma once

#include "plugin/PluginProcessor.h"

namespace corvo::render
{

/** Loads settings into the processor through the same restore a host's "load state" uses, so
    values are validated and older layouts migrated exactly as in a session.

    The file is either a settings block as hosts store it (it starts with "VC2!") or XML whose root
    element is "PARAMETERS". Throws RenderError: ExitCode::inputError when the file is missing or
    unreadable, ExitCode::malformedState when it is neither of the two or the processor rejects it. */
void loadSettingsFile (CorvoEQAudioProcessor& processor, const juce::File& file);

/** True when settings written to `file` should be a binary block (".bin") rather than XML. */
bool isBinarySettingsFile (const juce::File& file);

/** The processor's current settings: the host's binary block, or the parameter tree as XML text
    (human-readable, one PARAM element per parameter with its value in its own units). */
juce::MemoryBlock serialiseSettings (CorvoEQAudioProcessor& processor, bool binary);

} // namespace corvo::render
