#pragma once

#include "BenchOptions.h"

namespace corvo::bench
{

/** Turns the arguments after the program name into BenchOptions.

    Options may be written "--block 256" or "--block=256"; "--" ends the options. Only the shape of
    the command line is checked here (known options, numbers in range, one PLUGIN); nothing is
    loaded.

    Throws BenchError with ExitCode::usage, naming the offending argument. */
BenchOptions parseCommandLine (const juce::StringArray& arguments);

/** The text printed by --help: synopsis, every option, the output and the exit codes. */
juce::String helpText();

/** The synopsis printed with a usage error. */
juce::String usageLine();

} // namespace corvo::bench
