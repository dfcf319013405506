// sorrel-bench: times a VST3 or LV2 plug-in's processBlock on noise, as a host would run it.
// This file only wires the command line to the loader, the timer and the report, and turns
// failures into exit codes.

#include "BenchError.h"
#include "BenchRun.h"
#include "CommandLine.h"
#include "PluginHost.h"
#include "Report.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using namespace corvo::bench;

juce::String formatName (PluginFormat format)
{
    return format == PluginFormat::vst3 ? "VST3" : "LV2";
}

void measure (juce::AudioPluginInstance& instance, const PluginReference& reference, const BenchOptions& options)
{
    const auto result = runBenchmark (instance, formatName (reference.format), reference.location, options);
    std::cout << (options.json ? formatResultJson (result) + "\n" : formatResultText (result)) << std::flush;
}

void run (const BenchOptions& options)
{
    const auto reference = resolvePluginReference (options.plugin, options.format);

    // The host holds the LV2 world, which must outlive the instance made from it.
    PluginHost host;
    auto instance = host.load (reference, options.sampleRate, options.blockSize);

    if (options.listParameters)
        std::cout << (options.json ? formatParameterListJson (*instance) + "\n" : formatParameterListText (*instance))
                  << std::flush;
    else
        measure (*instance, reference, options);
}
} // namespace

int main (int argc, char* argv[])
{
    // Hosted plug-ins post their reports (latency, parameter echoes) to a message manager.
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        const auto options = parseCommandLine (arguments);

        if (options.showHelp)
            std::cout << helpText();
        else
            run (options);

        return toExitStatus (ExitCode::success);
    }
    catch (const BenchError& error)
    {
        std::cerr << "sorrel-bench: " << error.what() << std::endl;

        if (error.getCode() == ExitCode::usage)
            std::cerr << usageLine() << "Run sorrel-bench --help for details." << std::endl;

        return toExitStatus (error.getCode());
    }
    catch (const std::exception& error)
    {
        std::cerr << "sorrel-bench: internal error: " << error.what() << std::endl;
        return toExitStatus (ExitCode::internalError);
    }
}
