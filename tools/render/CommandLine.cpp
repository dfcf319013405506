/*
 * Parses the renderer's command line. A first scan lets --help or -h win over everything else. A
 * second walk splits the arguments into options and positionals, parses each value into
 * RenderOptions and records which options were given. chooseCommand then picks the command from
 * that set and the positionals. After that, checks run in a fixed order: the options each command
 * allows, the positional count, and rules that join options (signal-shape options only with gen:
 * input, --float only into .wav, image names ending in .png). Every problem throws a RenderError
 * with ExitCode::usage.
 */
#include "CommandLine.h"

#include "RenderError.h"
#include "TextParsing.h"

#include "parameters/ParameterCatalogue.h"

#include <set>

namespace corvo::render
{

namespace
{
    // Each option is an enum value, so the rules below can be written as sets of options.
    enum class Option
    {
        set,
        state,
        saveState,
        responseCsv,
        responsePng,
        spectrumPng,
        block,
        solo,
        compensateLatency,
        force,
        json,
        floatOutput,
        rate,
        seconds,
        channels,
        listParams,
        demo,
        help,
        version
    };

    struct OptionInfo
    {
        const char* name;
        Option option;
        bool takesValue;
    };

    // This one table drives name lookup, the takesValue rule, the names in error messages and the
    // typo suggestions. An option missing from it cannot be given at all.
    constexpr OptionInfo optionTable[] = {
        { "--set", Option::set, true },
        { "--state", Option::state, true },
        { "--save-state", Option::saveState, true },
        { "--response-csv", Option::responseCsv, true },
        { "--response-png", Option::responsePng, true },
        { "--spectrum-png", Option::spectrumPng, true },
        { "--block", Option::block, true },
        { "--solo", Option::solo, true },
        { "--compensate-latency", Option::compensateLatency, false },
        { "--force", Option::force, false },
        { "--json", Option::json, false },
        { "--float", Option::floatOutput, false },
        { "--rate", Option::rate, true },
        { "--seconds", Option::seconds, true },
        { "--channels", Option::channels, true },
        { "--list-params", Option::listParams, false },
        { "--demo", Option::demo, false },
        { "--help", Option::help, false },
        { "--version", Option::version, false },
    };

    /** Options that shape a generated signal, meaningless for a file INPUT. */
    const std::set<Option> signalShapeOptions { Option::rate, Option::seconds, Option::channels };

    /** Which options each command accepts besides its own selector. */
    const std::set<Option>& allowedOptions (Command command)
    {
        static const std::set<Option> render {
            Option::set,      Option::state,       Option::saveState,   Option::block, Option::compensateLatency,
            Option::force,    Option::json,        Option::floatOutput, Option::rate,  Option::seconds,
            Option::channels, Option::responseCsv, Option::responsePng, Option::solo,  Option::spectrumPng
        };
        // A response-only run accepts --rate and --channels, but not --seconds, --float, --solo,
        // --compensate-latency or --spectrum-png.
        static const std::set<Option> responseOnly { Option::set,         Option::state,       Option::saveState,
                                                     Option::responseCsv, Option::responsePng, Option::block,
                                                     Option::force,       Option::json,        Option::rate,
                                                     Option::channels };
        static const std::set<Option> saveStateOnly { Option::set, Option::state, Option::saveState, Option::force };
        static const std::set<Option> listParameters { Option::listParams, Option::json };
        static const std::set<Option> demo {
            Option::demo, Option::set,         Option::block, Option::compensateLatency, Option::force,
            Option::json, Option::floatOutput, Option::rate,  Option::seconds,           Option::channels
        };
        // help and version get the empty set, but parseCommandLine returns before it checks either
        // of them.
        static const std::set<Option> none;

        switch (command)
        {
            case Command::render:
                return render;
            case Command::saveStateOnly:
                return saveStateOnly;
            case Command::responseOnly:
                return responseOnly;
            case Command::listParameters:
                return listParameters;
            case Command::demo:
                return demo;
            case Command::help:
            case Command::version:
                break;
        }

        return none;
    }

    // Names must match exactly, so an abbreviation such as "--blo" is unknown.
    const OptionInfo* findOption (const juce::String& name)
    {
        for (const auto& info : optionTable)
            if (name == info.name)
                return &info;

        return nullptr;
    }

    [[noreturn]] void usageError (const juce::String& message)
    {
        throw RenderError (ExitCode::usage, message.toStdString());
    }

    // When closestMatch finds nothing close, the message points to --help instead.
    juce::String describeUnknownOption (const juce::String& name)
    {
        juce::StringArray names;
        for (const auto& info : optionTable)
            names.add (info.name);

        auto message = "unknown option '" + name + "'";
        const auto suggestion = closestMatch (name, names);

        if (suggestion.isNotEmpty())
            message << "; did you mean '" << suggestion << "'?";
        else
            message << "; see --help";

        return message;
    }

    // Both bounds are inclusive. For example, "--channels 3" checked against 1..2 fails with
    // "expects a whole number from 1 to 2, not '3'".
    int parseIntegerOption (const juce::String& name, const juce::String& text, int low, int high)
    {
        const auto value = parseInteger (text);

        if (! value.has_value() || *value < low || *value > high)
            usageError (name + " expects a whole number from " + juce::String (low) + " to " + juce::String (high) +
                        ", not '" + text + "'");

        return (int) *value;
    }

    double parseRealOption (const juce::String& name, const juce::String& text, double low, double high)
    {
        const auto value = parseNumber (text);

        if (! value.has_value() || *value < low || *value > high)
            usageError (name + " expects a number from " + juce::String (low) + " to " + juce::String (high) +
                        ", not '" + text + "'");

        return *value;
    }

    // Every Option has a row in optionTable, so the empty string is only reached past the end of
    // the table.
    const char* nameOf (Option option)
    {
        for (const auto& info : optionTable)
            if (info.option == option)
                return info.name;

        return "";
    }

    // The result completes sentences such as "--rate cannot be used with …".
    const char* describeCommand (Command command)
    {
        switch (command)
        {
            case Command::listParameters:
                return "--list-params";
            case Command::demo:
                return "--demo";
            case Command::saveStateOnly:
                return "--save-state without INPUT and OUTPUT";
            case Command::responseOnly:
                return "--response-csv or --response-png without INPUT and OUTPUT";
            case Command::render:
            case Command::help:
            case Command::version:
                break;
        }

        return "a render";
    }

    // The checks run in priority order: version, then the conflict between --list-params and
    // --demo, then list, then demo. Response-only and save-state-only are chosen only when there
    // are no positionals. For example, "--save-state s.xml --response-csv r.csv" alone gives
    // responseOnly, and that command also accepts --save-state.
    Command chooseCommand (const std::set<Option>& given, const juce::StringArray& positional)
    {
        if (given.count (Option::version) != 0)
            return Command::version;

        if (given.count (Option::listParams) != 0 && given.count (Option::demo) != 0)
            usageError ("--list-params and --demo cannot be combined");

        if (given.count (Option::listParams) != 0)
            return Command::listParameters;

        if (given.count (Option::demo) != 0)
            return Command::demo;

        if (positional.isEmpty() && (given.count (Option::responseCsv) != 0 || given.count (Option::responsePng) != 0))
            return Command::responseOnly;

        if (positional.isEmpty() && given.count (Option::saveState) != 0)
            return Command::saveStateOnly;

        return Command::render;
    }

    // Moves the positionals into input and output, or into demoDirectory, and rejects a count the
    // command cannot use.
    void checkPositionalArguments (RenderOptions& options, const juce::StringArray& positional)
    {
        switch (options.command)
        {
            case Command::render:
                // For example, the arguments "a b c" fail with "unexpected argument 'c' after
                // INPUT and OUTPUT".
                if (positional.size() != 2)
                    usageError (positional.isEmpty() ? juce::String ("missing INPUT and OUTPUT")
                                : positional.size() == 1
                                    ? "missing OUTPUT after INPUT '" + positional[0] + "'"
                                    : "unexpected argument '" + positional[2] + "' after INPUT and OUTPUT");
                options.input = positional[0];
                options.output = positional[1];

                // An empty argument, such as '' from a shell, still counts as a positional, so it
                // is rejected here.
                if (options.input.isEmpty() || options.output.isEmpty())
                    usageError ("INPUT and OUTPUT must not be empty");
                break;

            case Command::demo:
                // Only the first two are named, even when more were given.
                if (positional.size() > 1)
                    usageError ("--demo takes at most one directory, got '" + positional[0] + "' and '" +
                                positional[1] + "'");
                if (positional.size() == 1)
                    options.demoDirectory = positional[0];
                break;

            case Command::listParameters:
            case Command::saveStateOnly:
            case Command::responseOnly:
                if (! positional.isEmpty())
                    usageError ("unexpected argument '" + positional[0] + "' with " +
                                describeCommand (options.command));
                break;

            case Command::help:
            case Command::version:
                break;
        }
    }
} // namespace

// The prefix test is case-sensitive, so "GEN:noise" is treated as a file name.
bool isGeneratedInput (const juce::String& input)
{
    return input.startsWith ("gen:");
}

RenderOptions parseCommandLine (const juce::StringArray& arguments)
{
    RenderOptions options;

    // --help wins over everything else on the line, even a mistake: whoever asks for help should
    // get it rather than an error about the command they are trying to write.
    for (const auto& argument : arguments)
    {
        // The scan stops at "--", so an argument spelled "--help" after it stays a file name.
        if (argument == "--")
            break;

        if (argument == "--help" || argument == "-h")
        {
            options.command = Command::help;
            return options;
        }
    }

    juce::StringArray positional;
    std::set<Option> given;
    auto optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A lone "-" is a positional, and so is every argument after "--".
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

        // The name is everything before the first '='. So "--block=256" looks up "--block", and
        // the value keeps any later '=' signs.
        const auto name =
            argument == "-h" ? juce::String ("--help") : argument.upToFirstOccurrenceOf ("=", false, false);
        const auto* info = findOption (name);

        if (info == nullptr)
            usageError (describeUnknownOption (name));

        juce::String value;

        // "--force=yes" is refused. "--state=" gives an empty value, which the file-name check
        // below catches.
        if (argument.containsChar ('='))
        {
            if (! info->takesValue)
                usageError (name + " takes no value");

            value = argument.fromFirstOccurrenceOf ("=", false, false);
        }
        else if (info->takesValue)
        {
            // The next argument becomes the value whatever it looks like. So "--state --force"
            // names a state file called "--force".
            if (i + 1 >= arguments.size())
                usageError (name + " needs a value");

            value = arguments[++i];
        }

        // A repeated option is recorded once. For the single-valued options the last value wins,
        // while each --set adds another assignment.
        given.insert (info->option);

        switch (info->option)
        {
            case Option::set:
                options.assignments.add (value);
                break;
            case Option::state:
                options.stateFile = value;
                break;
            case Option::saveState:
                options.saveStateFile = value;
                break;
            case Option::responseCsv:
                options.responseCsvFile = value;
                break;
            case Option::responsePng:
                options.responsePngFile = value;
                break;
            case Option::spectrumPng:
                options.spectrumPngFile = value;
                break;
            case Option::compensateLatency:
                options.compensateLatency = true;
                break;
            case Option::force:
                options.force = true;
                break;
            case Option::json:
                options.json = true;
                break;
            case Option::floatOutput:
                options.floatOutput = true;
                break;
            case Option::listParams:
            case Option::demo:
            case Option::help:
            case Option::version:
                break;

            // Numbers are parsed as soon as they are read. A malformed value therefore fails
            // before the later check that the option fits the command.
            case Option::block:
                options.blockSize = parseIntegerOption (name, value, limits::minBlockSize, limits::maxBlockSize);
                break;

            case Option::solo:
                options.soloBand = parseIntegerOption (name, value, 1, NB);
                break;

            case Option::rate:
                options.sampleRate = parseRealOption (name, value, limits::minSampleRate, limits::maxSampleRate);
                break;

            case Option::seconds:
                // The range starts at 0, so "0" passes the parse and gets the clearer message
                // below. secondsGiven separates a chosen length from the default.
                options.seconds = parseRealOption (name, value, 0.0, limits::maxSeconds);
                if (options.seconds <= 0.0)
                    usageError ("--seconds must be above 0");
                options.secondsGiven = true;
                break;

            case Option::channels:
                options.channels = parseIntegerOption (name, value, 1, 2);
                break;
        }

        // This catches an empty file name given either way, as "--state=" or as "--state ''".
        if ((info->option == Option::state || info->option == Option::saveState ||
             info->option == Option::responseCsv || info->option == Option::responsePng ||
             info->option == Option::spectrumPng) &&
            value.isEmpty())
            usageError (name + " needs a file name");
    }

    options.command = chooseCommand (given, positional);

    // --version accepts any known options beside it and still prints the version.
    if (options.command == Command::help || options.command == Command::version)
        return options;

    // Without INPUT and OUTPUT there is nothing to analyse; say so rather than "missing INPUT".
    if (given.count (Option::spectrumPng) != 0 && positional.isEmpty() && options.command != Command::demo &&
        options.command != Command::listParameters)
        usageError ("--spectrum-png draws the spectra of a render; give INPUT and OUTPUT");

    // Each given option is checked against the chosen command's set, so the first one not allowed
    // gets a message naming both.
    const auto& allowed = allowedOptions (options.command);

    for (auto option : given)
        if (allowed.count (option) == 0)
            usageError (juce::String (nameOf (option)) + " cannot be used with " + describeCommand (options.command));

    checkPositionalArguments (options, positional);

    // This applies only to a render from a file. gen: inputs and --demo accept --rate, --seconds
    // and --channels.
    if (options.command == Command::render && ! isGeneratedInput (options.input))
        for (auto option : signalShapeOptions)
            if (given.count (option) != 0)
                usageError (
                    juce::String (nameOf (option)) +
                    " shapes a generated signal (gen:...); a file INPUT keeps its own rate, length and channels");

    // The test ignores case, so "out.WAV" is accepted.
    if (options.command == Command::render && options.floatOutput && ! options.output.endsWithIgnoreCase (".wav"))
        usageError ("--float writes a 32-bit float WAV file, so OUTPUT must end in .wav");

    if (options.responsePngFile.isNotEmpty() && ! options.responsePngFile.endsWithIgnoreCase (".png"))
        usageError ("--response-png writes a PNG image, so its file name must end in .png");

    if (options.spectrumPngFile.isNotEmpty() && ! options.spectrumPngFile.endsWithIgnoreCase (".png"))
        usageError ("--spectrum-png writes a PNG image, so its file name must end in .png");

    return options;
}

} // namespace corvo::render
