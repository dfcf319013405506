// A bell's gain measured through the host, in every phase mode: a sine at the bell's centre comes out
// louder by the bell's gain. The bell's peak sits exactly at its centre frequency in each design
// (the IIR's prewarped centre, the FIR kernels sampled from the same response), so the measured
// level change is the set gain within the kernels' truncation.

#include "HostTestFixture.h"
#include "TestSignal.h"

using namespace sorrel::hosttest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int latencyTimeoutMs = 3000;
// 1 kHz is 48 samples a period at 48 kHz, so a one-second chunk holds whole periods and its RMS is
// exact.
constexpr float centreHz = 1000.0f;
constexpr float bellGainDb = 6.0f;
constexpr float bellQ = 1.0f;
constexpr float sineAmplitude = 0.25f;
constexpr float toleranceDb = 0.01f;
// The FIR modes' kernels arrive from the plug-in's worker after the first blocks, then fill the
// engines; this bounds the seconds of sine played while waiting (as in the null test).
constexpr int maximumChunks = 60;

float rms (const juce::AudioBuffer<float>& buffer, int channel)
{
    double sum = 0.0;
    for (int k = 0; k < buffer.getNumSamples(); ++k)
        sum += (double) buffer.getSample (channel, k) * buffer.getSample (channel, k);
    return (float) std::sqrt (sum / buffer.getNumSamples());
}
} // namespace

class BellGain : public HostedPluginTest
{
};

TEST_P (BellGain, ASineAtTheCentreRisesByTheBellsGainInEveryPhaseMode)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (testing::Message() << "phase mode " << mode);
        plugin->setPlainValue ("phaseMode", (float) mode);
        plugin->setPlainValue ("b5_type", 0.0f); // Bell
        plugin->setPlainValue ("b5_freq", centreHz);
        plugin->setPlainValue ("b5_gain", bellGainDb);
        plugin->setPlainValue ("b5_q", bellQ);
        plugin->setPlainValue ("b5_on", 1.0f);
        plugin->prepare (sampleRate, blockSize);
        plugin->pump (4);
        ASSERT_TRUE (plugin->waitForLatency (phaseModeLatency (mode), latencyTimeoutMs));

        const auto chunk = (int) sampleRate;
        juce::AudioBuffer<float> sine (2, chunk);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < chunk; ++k)
                sine.setSample (c, k,
                                sineAmplitude *
                                    (float) std::sin (juce::MathConstants<double>::twoPi * centreHz * k / sampleRate));
        const auto inputLevel = rms (sine, 0);

        float worstErrorDb = 0.0f;
        bool settled = false;
        for (int i = 0; i < maximumChunks && ! settled; ++i)
        {
            const auto output = processInBlocks (plugin->processor(), sine, blockSize, false);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            // The first chunk after the latency is the first one holding the sine alone, no silence.
            if (i * chunk < phaseModeLatency (mode))
                continue;
            worstErrorDb = 0.0f;
            for (int c = 0; c < 2; ++c)
                worstErrorDb =
                    juce::jmax (worstErrorDb,
                                std::abs (juce::Decibels::gainToDecibels (rms (output, c) / inputLevel) - bellGainDb));
            settled = worstErrorDb <= toleranceDb;
        }
        EXPECT_TRUE (settled) << "measured gain off by " << worstErrorDb << " dB";
    }
}

SORREL_HOST_TEST_FOR_BOTH_FORMATS (BellGain);
