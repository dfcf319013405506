#include "FakeInstance.h"

#include "BenchError.h"
#include "BenchRun.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvo::bench::test
{
namespace
{
    /** 0.1 s measured in blocks of 480 at 48 kHz: 10 blocks, after the minimum warm-up of 8. */
    BenchOptions shortRun (int channels)
    {
        BenchOptions options;
        options.sampleRate = 48000.0;
        options.blockSize = 480;
        options.seconds = 0.1;
        options.warmupSeconds = 0.0;
        options.channels = channels;
        options.assignments = { { "Gain", "2" } };
        return options;
    }

    TEST (RunBenchmark, SetsUpAndRunsThePluginAsAHostDoes)
    {
        for (const auto channels : { 1, 2 })
        {
            SCOPED_TRACE (channels);
            FakeInstance instance;

            const auto result = runBenchmark (instance, "Fake", "nowhere", shortRun (channels));

            EXPECT_EQ (instance.prepareCalls, 1);
            EXPECT_EQ (instance.preparedRate, 48000.0);
            EXPECT_EQ (instance.preparedBlockSize, 480);
            EXPECT_EQ (instance.blocksBeforePrepare, 0);
            EXPECT_EQ (instance.blocksOfWrongSize, 0);
            EXPECT_EQ (instance.blocksWithMidi, 0);
            EXPECT_EQ (instance.channelsSeen, channels);
            EXPECT_EQ (instance.releaseCalls, 1);

            // Warm-up, measured and level blocks at least; the settling blocks between come on top.
            EXPECT_EQ (result.warmupBlocks, 8);
            EXPECT_EQ (result.stats.numBlocks, 10);
            EXPECT_GE (instance.blocksProcessed, 8 + 10 + 50);

            // Set after prepareToPlay (which resets it), the gain of 2 reaches the audio: +6.02 dB.
            ASSERT_EQ (result.parameters.size(), 1u);
            EXPECT_EQ (result.parameters[0].text, "2.00 x");
            ASSERT_TRUE (result.levelChangeDb.has_value());
            EXPECT_NEAR (*result.levelChangeDb, 20.0 * std::log10 (2.0), 1.0e-9);

            // Posted through the message loop after the first block, and seen before the report.
            EXPECT_EQ (result.latencySamples, FakeInstance::reportedLatency);

            EXPECT_EQ (result.channels, channels);
            EXPECT_EQ (result.pluginName, "Fake Gain");
            EXPECT_EQ (result.stats.budgetMicros, 10000.0);
        }
    }

    TEST (RunBenchmark, RefusesAChannelCountThePluginDoesNotRun)
    {
        FakeInstance instance (true);

        try
        {
            runBenchmark (instance, "Fake", "nowhere", shortRun (1));
            ADD_FAILURE() << "mono accepted";
        }
        catch (const BenchError& error)
        {
            EXPECT_EQ (error.getCode(), ExitCode::loadError);
            EXPECT_TRUE (
                juce::String (error.what()).contains ("does not run with 1 channel; its main buses have 2 in, 2 out"))
                << error.what();
        }

        EXPECT_EQ (instance.blocksProcessed, 0);
    }
} // namespace
} // namespace corvo::bench::test
