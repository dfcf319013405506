/*
 * Checks the render tool's argument parser and help text against tables of command lines. Accepted
 * forms are each parsed and handed to a lambda that checks only the RenderOptions fields that case
 * is about. Rejected forms must throw RenderError with the usage exit code and a message
 * containing a given phrase; a form that parses, or that throws a different code, fails its case.
 * The help test requires every option and generator name to appear in helpText, and every exit
 * status to start its own indented line.
 */
#include "CommandLine.h"
#include "RenderError.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvo::render
{
namespace
{
    // Splits on single spaces with no quote characters, so the test command lines cannot hold an
    // argument with a space in it.
    juce::StringArray split (const char* text)
    {
        return juce::StringArray::fromTokens (text, " ", "");
    }

    // Pairs a command line with a check of only the fields that case sets; the other fields are
    // not examined.
    struct AcceptedCase
    {
        const char* arguments;
        std::function<void (const RenderOptions&)> check;
    };

    TEST (CommandLine, AcceptsEveryFormOfEachCommand)
    {
        // The first case pins the defaults: render command, block 512, 48000 Hz, 5 s, 2 channels
        // and every flag off.
        const AcceptedCase cases[] = {
            { "gen:noise out.wav",
              [] (const RenderOptions& o)
              {
                  // Two positional arguments with no command option mean a render from INPUT to
                  // OUTPUT.
                  EXPECT_EQ (o.command, Command::render);
                  EXPECT_EQ (o.input, "gen:noise");
                  EXPECT_EQ (o.output, "out.wav");
                  EXPECT_EQ (o.blockSize, 512);
                  EXPECT_EQ (o.sampleRate, 48000.0);
                  EXPECT_EQ (o.seconds, 5.0);
                  EXPECT_EQ (o.channels, 2);
                  EXPECT_FALSE (o.compensateLatency || o.force || o.json || o.floatOutput);
              } },
            { "in.wav out.flac --set b1_gain=3 --set=b2_on=1 --state s.xml --save-state t.bin --block=64 "
              "--compensate-latency --force --json",
              [] (const RenderOptions& o)
              {
                  // Both the "--set value" and "--set=value" forms are accepted, and assignments
                  // keep their command-line order.
                  EXPECT_EQ (o.assignments, juce::StringArray ({ "b1_gain=3", "b2_on=1" }));
                  EXPECT_EQ (o.stateFile, "s.xml");
                  EXPECT_EQ (o.saveStateFile, "t.bin");
                  EXPECT_EQ (o.blockSize, 64);
                  EXPECT_TRUE (o.compensateLatency && o.force && o.json);
              } },
            { "gen:sine:1000 out.WAV --rate 96000 --seconds 0.5 --channels 1 --float --block 1 --solo 24 "
              "--spectrum-png s.PNG",
              [] (const RenderOptions& o)
              {
                  // Uppercase extensions such as .WAV and .PNG are accepted as given.
                  EXPECT_EQ (o.spectrumPngFile, "s.PNG");
                  EXPECT_EQ (o.soloBand, 24);
                  EXPECT_EQ (o.sampleRate, 96000.0);
                  EXPECT_EQ (o.seconds, 0.5);
                  // secondsGiven records that --seconds was written out, separately from the value
                  // itself.
                  EXPECT_TRUE (o.secondsGiven);
                  EXPECT_EQ (o.channels, 1);
                  EXPECT_TRUE (o.floatOutput);
                  EXPECT_EQ (o.blockSize, 1);
              } },
            { "--block 65536 -- -odd.wav --out.wav",
              [] (const RenderOptions& o)
              {
                  // After "--", names starting with a dash are positional; 65536 is the largest
                  // block the parser accepts.
                  EXPECT_EQ (o.input, "-odd.wav");
                  EXPECT_EQ (o.output, "--out.wav");
                  EXPECT_EQ (o.blockSize, 65536);
              } },
            { "--list-params --json",
              [] (const RenderOptions& o)
              {
                  EXPECT_EQ (o.command, Command::listParameters);
                  EXPECT_TRUE (o.json);
              } },
            { "--demo",
              [] (const RenderOptions& o)
              {
                  EXPECT_EQ (o.command, Command::demo);
                  // --demo with no directory falls back to "sorrel-demo".
                  EXPECT_EQ (o.demoDirectory, "sorrel-demo");
              } },
            { "--demo mydir --set b1_on=1 --force",
              [] (const RenderOptions& o)
              {
                  EXPECT_EQ (o.demoDirectory, "mydir");
                  // --set and --force can go with --demo; only the one assignment is stored.
                  EXPECT_EQ (o.assignments.size(), 1);
              } },
            { "--state old.bin --save-state new.xml --set b1_on=1",
              [] (const RenderOptions& o) { EXPECT_EQ (o.command, Command::saveStateOnly); } },
            { "gen:noise --bogus --help", [] (const RenderOptions& o) { EXPECT_EQ (o.command, Command::help); } },
            { "-h", [] (const RenderOptions& o) { EXPECT_EQ (o.command, Command::help); } },
            { "--version", [] (const RenderOptions& o) { EXPECT_EQ (o.command, Command::version); } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.arguments);
            // SCOPED_TRACE names the command line in any failure from the check.
            c.check (parseCommandLine (split (c.arguments)));
        }
    }

    // messagePart only has to appear somewhere in the error text, not match it exactly.
    struct RejectedCase
    {
        const char* arguments;
        const char* messagePart;
    };

    TEST (CommandLine, RejectsMalformedCommandsWithAUsageErrorNamingTheProblem)
    {
        // The table covers missing or extra positionals, unknown options with a suggested
        // spelling, the range edges (block 1 to 65536, solo 1 to 24), options that need or refuse
        // a value, generator-only options used with a file, --float with a non-WAV output and
        // options that conflict with --demo, --list-params or --save-state.
        const RejectedCase cases[] = {
            { "", "missing INPUT and OUTPUT" },
            { "in.wav", "missing OUTPUT after INPUT 'in.wav'" },
            { "a.wav b.wav c.wav", "unexpected argument 'c.wav'" },
            { "a.wav b.wav --bogus", "unknown option '--bogus'; see --help" },
            { "a.wav b.wav --blok 4", "did you mean '--block'?" },
            { "a.wav b.wav --compensate", "did you mean '--compensate-latency'?" },
            { "a.wav b.wav --block 0", "--block expects a whole number from 1 to 65536, not '0'" },
            { "a.wav b.wav --block 65537", "not '65537'" },
            { "a.wav b.wav --block 12x", "not '12x'" },
            { "a.wav b.wav --solo 0", "--solo expects a whole number from 1 to 24, not '0'" },
            { "a.wav b.wav --solo 25", "not '25'" },
            { "--demo --solo 3", "--solo cannot be used with --demo" },
            { "a.wav b.wav --block", "--block needs a value" },
            { "a.wav b.wav --force=yes", "--force takes no value" },
            { "a.wav b.wav --state=", "--state needs a file name" },
            { "gen:noise b.wav --rate 1000", "--rate expects a number from 8000 to 384000" },
            { "gen:noise b.wav --seconds 0", "--seconds must be above 0" },
            { "gen:noise b.wav --seconds nan", "--seconds expects a number" },
            { "gen:noise b.wav --channels 3", "--channels expects a whole number from 1 to 2" },
            { "a.wav b.wav --rate 44100", "--rate shapes a generated signal" },
            { "a.wav b.wav --seconds 2", "--seconds shapes a generated signal" },
            { "gen:noise b.flac --float", "OUTPUT must end in .wav" },
            { "--list-params --set b1_on=1", "--set cannot be used with --list-params" },
            { "--list-params extra", "unexpected argument 'extra' with --list-params" },
            { "--demo --state s.xml", "--state cannot be used with --demo" },
            { "--demo one two", "--demo takes at most one directory" },
            { "--demo --list-params", "cannot be combined" },
            { "--save-state s.xml --block 4", "--block cannot be used with --save-state without INPUT and OUTPUT" },
            { "a.wav b.wav --spectrum-png s.jpg", "--spectrum-png writes a PNG image" },
            { "--spectrum-png s.png", "--spectrum-png draws the spectra of a render; give INPUT and OUTPUT" },
            { "--response-png r.png --spectrum-png s.png", "give INPUT and OUTPUT" },
            { "--demo --spectrum-png s.png", "--spectrum-png cannot be used with --demo" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.arguments);

            // A command line that parses fails the case with "accepted"; an exception that is not
            // a RenderError escapes the loop and fails the whole test.
            try
            {
                parseCommandLine (split (c.arguments));
                ADD_FAILURE() << "accepted";
            }
            catch (const RenderError& e)
            {
                // Every rejection here is a usage error, whatever the cause.
                EXPECT_EQ (e.getCode(), ExitCode::usage);
                EXPECT_NE (std::string (e.what()).find (c.messagePart), std::string::npos) << e.what();
            }
        }
    }

    TEST (CommandLine, HelpDocumentsEveryOptionAndExitCode)
    {
        // Built once and searched for every option and every exit status.
        const auto help = helpText();

        // Generator names count as options here: each must be mentioned somewhere in the help.
        for (const auto* option : { "--set", "--state", "--save-state", "--block", "--compensate-latency", "--force",
                                    "--json", "--float", "--rate", "--seconds", "--channels", "--list-params", "--demo",
                                    "--spectrum-png", "gen:impulse", "gen:noise", "gen:sweep", "gen:sine" })
            EXPECT_TRUE (help.contains (option)) << option;

        // Each status must begin a line after two spaces, padded to five characters: a status of 2
        // must appear as a newline, two spaces, then "2" and four spaces.
        for (auto code :
             { ExitCode::internalError, ExitCode::usage, ExitCode::unknownParameter, ExitCode::invalidValue,
               ExitCode::malformedState, ExitCode::inputError, ExitCode::outputError, ExitCode::interrupted })
            EXPECT_TRUE (help.contains ("\n  " + juce::String (toExitStatus (code)).paddedRight (' ', 5)))
                << toExitStatus (code);
    }
} // namespace
} // namespace corvo::render
