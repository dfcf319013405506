// Every phase mode, hosted as a DAW would host the built bundles: with every band off, the passive
// section off and no tilt, the output is the input delayed by exactly the latency the host was told
// (none in the zero-latency mode). With one band on at 0 dB the FIR engines convolve a unit kernel
// instead of handing over to the aligned input, and the same delay comes out within single-precision
// FFT rounding; the zero-latency mode runs the band's filter at unity gain.

#include "HostTestFixture.h"
#include "TestSignal.h"

using namespace sorrel::hosttest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int latencyTimeoutMs = 3000;
// The kernel is designed by the plug-in's worker after the mode reaches it with the first blocks;
// the engines then fill (73 blocks in cut/boost mode). This bounds the audio played while waiting.
constexpr int maximumChunks = 60;

// The largest difference allowed from the delayed input: the untouched path hands the aligned input
// over unchanged in the FIR modes; the zero-latency path carries it through its 64-bit pipeline.
float nullTolerance (int mode, bool convolved)
{
    if (convolved)
        return 2.0e-5f;
    return mode == 0 ? passthroughTolerance : 0.0f;
}
} // namespace

class PhaseModeNull : public HostedPluginTest
{
};

TEST_P (PhaseModeNull, FlatSettingsGiveTheInputDelayedByTheReportedLatency)
{
    for (const auto& [mode, convolved] :
         { std::pair (0, false), std::pair (1, false), std::pair (2, false), std::pair (3, false), std::pair (0, true),
           std::pair (1, true), std::pair (2, true), std::pair (3, true) })
    {
        SCOPED_TRACE (testing::Message() << "phase mode " << mode << (convolved ? ", one band at 0 dB" : ""));
        plugin->setPlainValue ("phaseMode", (float) mode);
        plugin->setPlainValue ("b5_gain", 0.0f);
        plugin->setPlainValue ("b5_on", convolved ? 1.0f : 0.0f);
        plugin->prepare (sampleRate, blockSize);
        plugin->pump (4);
        ASSERT_TRUE (plugin->waitForLatency (phaseModeLatency (mode), latencyTimeoutMs));
        const auto latency = plugin->processor().getLatencySamples();

        // Noise in chunks of one second, the pipeline's state carried from chunk to chunk; once the
        // kernel is in place a whole chunk must equal the input delayed by the latency.
        auto& processor = plugin->processor();
        const auto chunk = (int) sampleRate;
        juce::Random random (mode);
        juce::AudioBuffer<float> history (2, chunk * (maximumChunks + 1));
        bool matched = false;
        float lastDifference = 0.0f;

        for (int i = 0; i < maximumChunks && ! matched; ++i)
        {
            juce::AudioBuffer<float> input (2, chunk);
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < chunk; ++k)
                    input.setSample (c, k, 0.5f * (2.0f * random.nextFloat() - 1.0f));
            for (int c = 0; c < 2; ++c)
                history.copyFrom (c, i * chunk, input, c, 0, chunk);

            const auto output = processInBlocks (processor, input, blockSize, false);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

            if ((i + 1) * chunk < latency + chunk)
                continue;
            lastDifference = 0.0f;
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < chunk; ++k)
                    lastDifference =
                        juce::jmax (lastDifference, std::abs (output.getSample (c, k) -
                                                              history.getSample (c, i * chunk + k - latency)));
            matched = lastDifference <= nullTolerance (mode, convolved);
        }
        EXPECT_TRUE (matched) << "last difference " << lastDifference;
    }
}

SORREL_HOST_TEST_FOR_BOTH_FORMATS (PhaseModeNull);
