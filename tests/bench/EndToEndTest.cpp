// sorrel-bench run as a user runs it, on our own built VST3 and LV2 bundles, for a fraction of a
// second each. Timings are only checked for being there: how fast a plug-in is, is not a test.

#include "BenchPaths.h"

#include "plugin/LatencyModel.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvo::bench::test
{
namespace
{
    constexpr int toolTimeoutMs = 60000;
    constexpr double sampleRate = 48000.0;

    struct ToolRun
    {
        int exitCode = -1;
        juce::String output; ///< stdout, or stderr when that was asked for
    };

    /** Runs the built sorrel-bench, with LV2_PATH naming the folder of the built LV2 bundle so that
        the tool finds it by its URI too. */
    ToolRun runTool (const juce::StringArray& arguments, bool wantErrors = false)
    {
        const auto lv2Folder = juce::File (paths::lv2Bundle).getParentDirectory().getFullPathName();
        setenv ("LV2_PATH", lv2Folder.toRawUTF8(), 1);

        juce::StringArray command { paths::benchBinary };
        command.addArray (arguments);

        juce::ChildProcess process;
        const auto streams = wantErrors ? juce::ChildProcess::wantStdErr : juce::ChildProcess::wantStdOut;

        if (! process.start (command, streams))
            return {};

        ToolRun run;
        run.output = process.readAllProcessOutput();

        if (process.waitForProcessToFinish (toolTimeoutMs))
            run.exitCode = (int) process.getExitCode();

        return run;
    }

    /** How each case names the plug-in: the VST3 bundle, the LV2 bundle, or the LV2 URI (which the
        tool finds through LV2_PATH). */
    struct Target
    {
        const char* label;
        const char* plugin;
        const char* format;
    };

    const Target targets[] = {
        { "VST3", paths::vst3Bundle, "VST3" },
        { "LV2bundle", paths::lv2Bundle, "LV2" },
        { "LV2uri", paths::lv2PluginUri, "LV2" },
    };

    class SorrelBench : public testing::TestWithParam<Target>
    {
    };

    const juce::var* findParameter (const juce::var& parameters, const juce::String& name)
    {
        for (const auto& parameter : *parameters.getArray())
            if (parameter["name"].toString() == name)
                return &parameter;

        return nullptr;
    }

    TEST_P (SorrelBench, MeasuresWithParametersSetAndReportsTheirLatency)
    {
        const auto run = runTool ({ GetParam().plugin, "--seconds", "0.25", "--block", "256", "--warmup", "0.1",
                                    "--set", "Phase Mode=linear phase", "--set", "B3 On=on", "--set", "b3_gain=-4.5",
                                    "--set", "B3 Freq=1000", "--json" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto result = juce::JSON::parse (run.output);
        ASSERT_TRUE (result.isObject()) << run.output;

        EXPECT_EQ (result["plugin"].toString(), "Sorrel EQ");
        EXPECT_EQ (result["format"].toString(), GetParam().format);
        EXPECT_EQ ((double) result["sampleRate"], sampleRate);
        EXPECT_EQ ((int) result["blockSize"], 256);
        EXPECT_EQ ((int) result["channels"], 2);
        EXPECT_EQ ((int) result["blocks"], 47); // 0.25 s is 46.9 blocks of 256; the last is whole

        // Set before prepareToPlay and reported back through the host after the warm-up.
        const auto expectedLatency =
            corvo::phaseModeLatency ((int) corvo::PhaseMode::linearPhase, corvo::rateMultiplierFor (sampleRate));
        EXPECT_EQ ((int) result["latencySamples"], expectedLatency);

        const auto& parameters = result["parameters"];
        ASSERT_TRUE (parameters.isArray());
        ASSERT_EQ (parameters.size(), 4);

        struct Expected
        {
            const char* name;
            double value;
        };

        for (const auto& [name, value] : { Expected { "B3 Gain", -4.5 }, Expected { "B3 Freq", 1000.0 } })
        {
            const auto* parameter = findParameter (parameters, name);
            ASSERT_NE (parameter, nullptr) << name;
            EXPECT_NEAR ((*parameter)["text"].toString().getDoubleValue(), value, 0.01) << name;
        }

        ASSERT_NE (findParameter (parameters, "Phase Mode"), nullptr);
        EXPECT_EQ ((*findParameter (parameters, "Phase Mode"))["text"].toString(), "Linear Phase");
        ASSERT_NE (findParameter (parameters, "B3 On"), nullptr);
        EXPECT_EQ ((*findParameter (parameters, "B3 On"))["text"].toString(), "On");

        const auto mean = (double) result["meanMicros"];
        const auto budget = (double) result["budgetMicros"];
        EXPECT_GT (mean, 0.0);
        EXPECT_GE ((double) result["maxMicros"], (double) result["p99Micros"]);
        EXPECT_NEAR (budget, 256.0 / sampleRate * 1.0e6, 1.0e-6);
        EXPECT_GT ((double) result["coreShare"], 0.0);
    }

    TEST_P (SorrelBench, ParametersReachThePluginsAudio)
    {
        // With every band off, the output gain alone sets the level: +6 dB out against noise in.
        const auto run = runTool ({ GetParam().plugin, "--seconds", "0.1", "--set", "Output=6", "--json" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto level = juce::JSON::parse (run.output)["levelChangeDb"];
        ASSERT_FALSE (level.isVoid()) << run.output;
        EXPECT_NEAR ((double) level, 6.0, 0.05);
    }

    TEST_P (SorrelBench, ListsTheParametersByHostIdAndName)
    {
        const auto run = runTool ({ GetParam().plugin, "--list-params", "--json" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto listing = juce::JSON::parse (run.output);
        const auto& parameters = listing["parameters"];
        ASSERT_TRUE (parameters.isArray()) << run.output;

        const auto* gain = findParameter (parameters, "B24 Gain");
        ASSERT_NE (gain, nullptr);
        EXPECT_EQ ((*gain)["min"].toString().getDoubleValue(), -18.0);
        EXPECT_EQ ((*gain)["max"].toString().getDoubleValue(), 18.0);

        // LV2 names each parameter by the plug-in URI and its ID; VST3 by a number.
        const auto id = (*gain)["id"].toString();

        if (juce::String (GetParam().format) == "LV2")
            EXPECT_EQ (id, "des:" + juce::String (paths::lv2PluginUri) + ":b24_gain");
        else
            EXPECT_TRUE (id.containsOnly ("0123456789")) << id;
    }

    TEST_P (SorrelBench, RefusesUnknownParametersAndValuesOutOfRange)
    {
        const std::pair<const char*, int> cases[] = { { "B3 Gian=3", 4 },
                                                      { "B3 Gain=30", 5 },
                                                      { "Phase Mode=Bogus", 5 } };

        for (const auto& [assignment, exitCode] : cases)
        {
            SCOPED_TRACE (assignment);
            const auto run = runTool ({ GetParam().plugin, "--seconds", "0.01", "--set", assignment }, true);
            EXPECT_EQ (run.exitCode, exitCode) << run.output;
        }
    }

    TEST (SorrelBenchChannels, RunsTheVst3InMono)
    {
        const auto run = runTool ({ paths::vst3Bundle, "--channels", "1", "--seconds", "0.05", "--json" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ ((int) juce::JSON::parse (run.output)["channels"], 1);
    }

    /** Names the instances "Bundles/SorrelBench.X/VST3", "LV2bundle" and "LV2uri". */
    struct TargetName
    {
        std::string operator() (const testing::TestParamInfo<Target>& target) const { return target.param.label; }
    };

    INSTANTIATE_TEST_SUITE_P (Bundles, SorrelBench, testing::ValuesIn (targets), TargetName());

    TEST (SorrelBenchCommandLine, FailsWithTheDocumentedStatus)
    {
        const std::pair<juce::StringArray, int> cases[] = {
            { { "--bogus" }, 2 },
            { { "/nowhere/Missing.vst3" }, 3 },
            { { "urn:sorrel:no-such-plugin" }, 3 },
        };

        for (const auto& [arguments, exitCode] : cases)
        {
            SCOPED_TRACE (arguments.joinIntoString (" ").toStdString());
            EXPECT_EQ (runTool (arguments, true).exitCode, exitCode);
        }
    }
} // namespace
} // namespace corvo::bench::test
