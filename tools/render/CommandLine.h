#pragma once

#include "RenderOptions.h"

namespace corvo::render
{

/** Turns the arguments after the program name into RenderOptions.

    Options may be written "--block 256" or "--block=256"; "--" ends the options, so a file whose
    name starts with "-" can still be given. Only the shape of the command line is checked here
    (known options, numbers in range, the right positional arguments for the command, options that
    make no sense together); nothing is opened or created.

    Throws RenderError with ExitCode::usage, naming the offending argument. */
RenderOptions parseCommandLine (const juce::StringArray& arguments);

/** True when INPUT names a generated signal ("gen:...") rather than a file. */
bool isGeneratedInput (const juce::String& input);

/** The text printed by --help: synopsis, every option, generated inputs, formats and exit codes. */
juce::String helpText();

/** The one-line synopsis printed with a usage error. */
juce::String usageLine();

} // namespace corvo::render
