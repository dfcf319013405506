/*
 * Tests the command-line parser on three kinds of input. Accepted argument lists each come with a
 * lambda that checks the parsed options. Malformed lists must throw a BenchError with the usage
 * code and a message that names the fault. Direct BenchOptions values check how seconds become
 * whole block counts. Arguments are written as one '|'-separated string and split before parsing,
 * so no platform shell quoting is involved.
 */
#include "CommandLine.h"
#include "BenchError.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvo::bench
{
namespace
{
    /** Arguments separated by '|', so that one may contain spaces. */
    juce::StringArray split (const char* text)
    {
        // The separator is '|' and there are no quote characters, so quotes and spaces stay inside
        // an argument. An empty text gives no arguments at all, which the "PLUGIN is missing" case
        // relies on.
        return juce::StringArray::fromTokens (text, "|", "");
    }

    struct AcceptedCase
    {
        const char* arguments;
        // Holds the assertions for one case and runs against the options parsed from its
        // arguments.
        std::function<void (const BenchOptions&)> check;
    };

    TEST (CommandLine, AcceptsEveryOptionInBothSpellings)
    {
        // Case one pins every default. Case two mixes "--opt value" with "--opt=value". Case three
        // repeats --set in order, puts the plug-in between options and spells the format in upper
        // case. Case four uses "--" so a later argument that starts with dashes is still taken as
        // the plug-in.
        const AcceptedCase cases[] = {
            { "Eq.vst3",
              [] (const BenchOptions& o)
              {
                  EXPECT_EQ (o.plugin, "Eq.vst3");
                  EXPECT_EQ (o.format, PluginFormat::automatic);
                  EXPECT_EQ (o.sampleRate, 48000.0);
                  EXPECT_EQ (o.blockSize, 512);
                  EXPECT_EQ (o.seconds, 10.0);
                  EXPECT_EQ (o.warmupSeconds, 0.5);
                  EXPECT_EQ (o.channels, 2);
                  EXPECT_TRUE (o.assignments.empty());
                  EXPECT_FALSE (o.json || o.listParameters || o.showHelp);
              } },
            { "http://x.org/eq|--format|lv2|--rate=96000|--block|64|--seconds=2.5|--warmup|0|--channels=1|--json",
              [] (const BenchOptions& o)
              {
                  EXPECT_EQ (o.plugin, "http://x.org/eq");
                  EXPECT_EQ (o.format, PluginFormat::lv2);
                  EXPECT_EQ (o.sampleRate, 96000.0);
                  EXPECT_EQ (o.blockSize, 64);
                  EXPECT_EQ (o.seconds, 2.5);
                  EXPECT_EQ (o.warmupSeconds, 0.0);
                  EXPECT_EQ (o.channels, 1);
                  EXPECT_TRUE (o.json);
              } },
            { "--set|B3 Gain=6|x.lv2|--set=g_0=norm:0.25|--set|odd=name=-4.5 dB|--format=VST3",
              [] (const BenchOptions& o)
              {
                  ASSERT_EQ (o.assignments.size(), 3u);
                  EXPECT_EQ (o.assignments[0].parameter, "B3 Gain");
                  EXPECT_EQ (o.assignments[0].value, "6");
                  EXPECT_EQ (o.assignments[1].parameter, "g_0");
                  EXPECT_EQ (o.assignments[1].value, "norm:0.25");
                  EXPECT_EQ (o.assignments[2].parameter, "odd=name"); // the last '=' splits
                  EXPECT_EQ (o.assignments[2].value, "-4.5 dB");
                  EXPECT_EQ (o.format, PluginFormat::vst3);
              } },
            { "--list-params|--|--odd.vst3",
              [] (const BenchOptions& o)
              {
                  EXPECT_TRUE (o.listParameters);
                  EXPECT_EQ (o.plugin, "--odd.vst3");
              } },
            { "--help", [] (const BenchOptions& o) { EXPECT_TRUE (o.showHelp); } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.arguments);

            // A throw becomes a test failure that carries its message, so the remaining cases
            // still run.
            try
            {
                c.check (parseCommandLine (split (c.arguments)));
            }
            catch (const BenchError& error)
            {
                ADD_FAILURE() << error.what();
            }
        }
    }

    TEST (CommandLine, RefusesMalformedArgumentsNamingThem)
    {
        // Each pair is an argument list and a part of the expected message. The "-h|--bogus" case
        // shows that asking for help does not hide an unknown option. The last case asks for 3600
        // s at 48000 Hz in blocks of 1, which is 172,800,000 blocks and over the limit.
        const std::pair<const char*, const char*> cases[] = {
            { "", "PLUGIN is missing" },
            { "a.vst3|b.vst3", "one PLUGIN expected, got a.vst3 b.vst3" },
            { "a.vst3|--bogus", "unknown option --bogus" },
            { "-h|--bogus", "unknown option --bogus" },
            { "a.vst3|--json=1", "--json takes no value" },
            { "a.vst3|--block", "--block needs a value" },
            { "a.vst3|--block|0", "--block takes a number from 1 to 65536" },
            { "a.vst3|--block|64.5", "--block takes a whole number" },
            { "a.vst3|--rate|44.1k", "--rate takes a number from 8000 to 384000" },
            { "a.vst3|--seconds|0", "--seconds must be above 0" },
            { "a.vst3|--seconds|-1", "--seconds takes a number from 0 to 3600" },
            { "a.vst3|--warmup|61", "--warmup takes a number from 0 to 60" },
            { "a.vst3|--channels|3", "--channels takes a number from 1 to 2" },
            { "a.vst3|--format|au", "--format takes vst3 or lv2" },
            { "a.vst3|--set|gain", "--set takes ID_OR_NAME=VALUE" },
            { "a.vst3|--set|=6", "--set takes ID_OR_NAME=VALUE" },
            { "a.vst3|--set|gain=", "--set takes ID_OR_NAME=VALUE" },
            { "a.vst3|--block|1|--seconds|3600|--rate|48000", "would time more than 10000000 blocks" },
        };

        for (const auto& [arguments, messageHas] : cases)
        {
            SCOPED_TRACE (arguments);

            try
            {
                parseCommandLine (split (arguments));
                ADD_FAILURE() << "accepted";
            }
            catch (const BenchError& error)
            {
                // Every refusal here, whatever the fault, must carry the usage exit code.
                EXPECT_EQ (error.getCode(), ExitCode::usage);
                EXPECT_TRUE (juce::String (error.what()).contains (messageHas)) << error.what();
            }
        }
    }

    TEST (CommandLine, CountsWholeBlocksForTheMeasurementAndTheWarmUp)
    {
        struct Case
        {
            double seconds, warmupSeconds, sampleRate;
            int blockSize, measured, warmup;
        };

        // Measured blocks are ceil(seconds * rate / blockSize), and warm-up is the same rounded up
        // with a floor of 8. For 0.25 s at 48000 Hz with blocks of 256, that is 46.875, which
        // gives 47. In the last case, 0.01 s is under one block, which gives 1, and the floor
        // raises it to 8.
        const Case cases[] = {
            { 0.25, 0.5, 48000.0, 256, 47, 94 }, // 46.875 and 93.75 blocks, rounded up
            { 10.0, 0.5, 48000.0, 64, 7500, 375 },
            { 1.0, 0.0, 44100.0, 512, 87, 8 }, // no warm-up asked: still the minimum of 8 blocks
            { 0.001, 0.01, 48000.0, 65536, 1, 8 },
        };

        for (const auto& c : cases)
        {
            BenchOptions options;
            options.seconds = c.seconds;
            options.warmupSeconds = c.warmupSeconds;
            options.sampleRate = c.sampleRate;
            options.blockSize = c.blockSize;
            EXPECT_EQ (options.measuredBlocks(), c.measured);
            EXPECT_EQ (options.warmupBlocks(), c.warmup);
        }
    }
} // namespace
} // namespace corvo::bench
