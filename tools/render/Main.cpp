// sorrel-render: runs the Sorrel EQ processor offline over a file or a generated signal.
// This file only wires the command line to the commands and turns failures into exit codes.

#include "CommandLine.h"
#include "DemoCommand.h"
#include "Interrupts.h"
#include "ParameterListing.h"
#include "RenderCommand.h"
#include "RenderError.h"
#include "ResponseCommand.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using namespace corvo::render;

void runCommand (const RenderOptions& options)
{
    switch (options.command)
    {
        case Command::help:
            std::cout << helpText();
            break;

        case Command::version:
            std::cout << "sorrel-render " << SORREL_RENDER_VERSION << std::endl;
            break;

        case Command::listParameters:
            std::cout << (options.json ? formatParameterListJson() + "\n" : formatParameterListText());
            break;

        case Command::demo:
            runDemo (options, std::cout, interruptRequested());
            break;

        case Command::saveStateOnly:
            runSaveStateOnly (options, std::cout);
            break;

        case Command::responseOnly:
            runResponseOnly (options, std::cout);
            break;

        case Command::render:
            runRender (options, std::cout, interruptRequested());
            break;
    }
}
} // namespace

int main (int argc, char* argv[])
{
    // First, before any thread exists: every thread started later inherits the blocked signals.
    startInterruptWatcher();

    // The processor owns a timer and a thread, which need a message manager to exist. Nothing
    // here waits for the timer: the renderer prepares the processor as a host does.
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    if (arguments.isEmpty())
    {
        std::cerr << usageLine() << "Run sorrel-render --help for details." << std::endl;
        return toExitStatus (ExitCode::usage);
    }

    try
    {
        runCommand (parseCommandLine (arguments));
        return toExitStatus (ExitCode::success);
    }
    catch (const RenderError& error)
    {
        std::cerr << "sorrel-render: " << error.what() << std::endl;

        if (error.getCode() == ExitCode::usage)
            std::cerr << "Run sorrel-render --help for details." << std::endl;

        return toExitStatus (error.getCode());
    }
    catch (const std::exception& error)
    {
        std::cerr << "sorrel-render: internal error: " << error.what() << std::endl;
        return toExitStatus (ExitCode::internalError);
    }
}
