/*
 * Scans the arguments once, left to right, sorting each into a positional or an option with or
 * without a value, and fills BenchOptions as it goes. Only after the scan does it check the PLUGIN
 * count and the measured length. Every check goes through fail, so each problem surfaces as a
 * usage BenchError.
 */
#include "CommandLine.h"

#include "BenchError.h"
#include "NumberText.h"

#include <cmath>

namespace corvo::bench
{

namespace
{
    constexpr double minSampleRate = 8000.0;
    constexpr double maxSampleRate = 384000.0;
    constexpr int maxBlockSize = 65536;
    constexpr double maxSeconds = 3600.0;
    constexpr double maxWarmupSeconds = 60.0;

    /** Each measured block keeps its time; this bounds that record to 80 MB. */
    constexpr int maxMeasuredBlocks = 10000000;

    [[noreturn]] void fail (const juce::String& message)
    {
        throw BenchError (ExitCode::usage, message.toStdString());
    }

    double numberIn (const juce::String& option, const juce::String& text, double min, double max)
    {
        const auto value = parseNumber (text);

        // parseNumber rejects trailing text and non-finite values, so "48k" or "nan" fail here as
        // well as numbers out of range.
        if (! value.has_value() || *value < min || *value > max)
            fail (option + " takes a number from " + juce::String (min) + " to " + juce::String (max) + ", not \"" +
                  text + "\"");

        return *value;
    }

    int integerIn (const juce::String& option, const juce::String& text, int min, int max)
    {
        const auto value = numberIn (option, text, min, max);

        // The range is checked first, then wholeness: "256.5" passes numberIn but fails here,
        // while "256.0" is taken as 256.
        if (value != std::floor (value))
            fail (option + " takes a whole number, not \"" + text + "\"");

        return (int) value;
    }

    PluginFormat formatNamed (const juce::String& text)
    {
        if (text.equalsIgnoreCase ("vst3"))
            return PluginFormat::vst3;

        if (text.equalsIgnoreCase ("lv2"))
            return PluginFormat::lv2;

        fail ("--format takes vst3 or lv2, not \"" + text + "\"");
    }

    ParameterAssignment assignmentFrom (const juce::String& text)
    {
        // The last '=' splits, so a name may contain one but a value never does.
        const auto split = text.lastIndexOfChar ('=');
        // "a=b=c" splits at index 3 into parameter "a=b" and value "c". With no '=', split is -1
        // and the check below rejects the argument.
        const auto parameter = text.substring (0, split).trim();
        const auto value = text.substring (split + 1).trim();

        if (split < 0 || parameter.isEmpty() || value.isEmpty())
            fail ("--set takes ID_OR_NAME=VALUE, not \"" + text + "\"");

        return { parameter, value };
    }

    bool takesValue (const juce::String& option)
    {
        static const juce::StringArray withValue { "--format",  "--set",    "--rate",    "--block",
                                                   "--seconds", "--warmup", "--channels" };
        return withValue.contains (option);
    }
} // namespace

BenchOptions parseCommandLine (const juce::StringArray& arguments)
{
    BenchOptions options;
    juce::StringArray positional;
    auto optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A PLUGIN path starting with '-' can be given only after "--". A lone "-" counts as
        // positional.
        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            positional.add (argument);
            continue;
        }

        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // "--block=256" gives option "--block" and value "256". A flag written as "--json=1" is
        // rejected as taking no value.
        const auto equals = argument.indexOfChar ('=');
        const auto option = equals < 0 ? argument : argument.substring (0, equals);

        if (! takesValue (option))
        {
            if (equals >= 0)
                fail (option + " takes no value");

            if (option == "--help" || option == "-h")
                options.showHelp = true;
            else if (option == "--json")
                options.json = true;
            else if (option == "--list-params")
                options.listParameters = true;
            else
                fail ("unknown option " + option);

            continue;
        }

        juce::String value;

        // The separate form takes the next argument whatever it looks like, so "--block --json"
        // fails as a bad number rather than setting --json.
        if (equals >= 0)
            value = argument.substring (equals + 1);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            fail (option + " needs a value");

        // A repeated scalar option keeps its last value; each --set is appended, keeping
        // command-line order.
        if (option == "--format")
            options.format = formatNamed (value);
        else if (option == "--set")
            options.assignments.push_back (assignmentFrom (value));
        else if (option == "--rate")
            options.sampleRate = numberIn (option, value, minSampleRate, maxSampleRate);
        else if (option == "--block")
            options.blockSize = integerIn (option, value, 1, maxBlockSize);
        else if (option == "--seconds")
            options.seconds = numberIn (option, value, 0.0, maxSeconds);
        else if (option == "--warmup")
            options.warmupSeconds = numberIn (option, value, 0.0, maxWarmupSeconds);
        else if (option == "--channels")
            options.channels = integerIn (option, value, 1, 2);
    }

    // --help skips the PLUGIN check but not the scan, so a bad option after it still fails.
    if (options.showHelp)
        return options;

    if (positional.size() != 1)
        fail (positional.isEmpty() ? juce::String ("PLUGIN is missing")
                                   : "one PLUGIN expected, got " + positional.joinIntoString (" "));

    options.plugin = positional[0];

    // Listing runs no audio, so a zero or huge --seconds is let through with --list-params.
    if (! options.listParameters)
    {
        // numberIn accepts 0 for --seconds, so zero is refused here instead.
        if (options.seconds <= 0.0)
            fail ("--seconds must be above 0");

        // The default 10 s at 48000 Hz and block 512 gives ceil(937.5) = 938 blocks. 3600 s at
        // 384000 Hz and block 1 would be 1382400000 blocks, so it fails.
        if (options.measuredBlocks() > maxMeasuredBlocks)
            fail ("--seconds " + juce::String (options.seconds) + " at block " + juce::String (options.blockSize) +
                  " would time more than " + juce::String (maxMeasuredBlocks) + " blocks");
    }

    return options;
}

} // namespace corvo::bench
