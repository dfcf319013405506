// The latency and tail a host sees for every phase mode and saturation quality across the sample
// rates where the rate multiplier d changes.

#include "HostTestFixture.h"

#include "dsp/SaturationOversampling.h"

#include <cmath>

using namespace sorrel::hosttest;

namespace
{
constexpr int numPhaseModes = 4;
constexpr int numSatQualities = 3;
constexpr int blockSize = 512;

// Latency reports travel asynchronously (the plug-in's 100 ms timer, then the format's own message
// hop), so a test waits for them; this bounds the wait on a loaded machine.
constexpr int latencyTimeoutMs = 3000;

// When the expected value equals the one already reported there is no change to wait for; pump this
// long (beyond the plug-in's 100 ms latency timer) to see that no different value arrives.
constexpr int settleMs = 250;

// Ring-out after the latency that the tail covers, in samples at d = 1.
constexpr int tailRingOutSamples = 65536;

struct RateCase
{
    double sampleRate;
    int d; // rate multiplier: 1 up to 50 kHz, 2 up to 100 kHz (both inclusive), 4 above
};

const std::vector<RateCase> rateCases { { 44100.0, 1 }, { 48000.0, 1 },  { 50000.0, 1 }, { 50001.0, 2 },
                                        { 96000.0, 2 }, { 100000.0, 2 }, { 176400.0, 4 } };

// Whole host samples of delay the saturation oversamplers add, by quality: measured on the same
// oversampling chains the plug-in builds, so retuning their filters does not break this test.
std::array<int, numSatQualities> oversamplingLatency()
{
    std::array<int, numSatQualities> latency { 0, 0, 0 };

    for (int quality = 1; quality < numSatQualities; ++quality)
    {
        auto chain = corvo::SaturationOversampling::makeChain (quality + 1);
        chain->initProcessing ((size_t) blockSize);
        latency[(size_t) quality] = (int) std::ceil (chain->getLatencyInSamples());
    }

    return latency;
}

double roundToSamples (double seconds, double sampleRate)
{
    return std::round (seconds * sampleRate);
}
} // namespace

class Latency : public HostedPluginTest
{
protected:
    /** Waits until the host reports `expected`; when nothing changes, also checks it stays there. */
    void expectLatency (int expected, int previous)
    {
        EXPECT_TRUE (plugin->waitForLatency (expected, latencyTimeoutMs))
            << "host reports " << plugin->processor().getLatencySamples() << ", expected " << expected;

        if (expected == previous)
        {
            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) settleMs;
            while (juce::Time::getMillisecondCounter() < until)
                plugin->pump();

            EXPECT_EQ (plugin->processor().getLatencySamples(), expected) << "latency moved after settling";
        }
    }
};

TEST_P (Latency, EveryPhaseModeAndQualityAtEveryRate)
{
    const auto os = oversamplingLatency();
    auto& processor = plugin->processor();

    for (const auto& rate : rateCases)
    {
        for (int mode = 0; mode < numPhaseModes; ++mode)
        {
            for (int quality = 0; quality < numSatQualities; ++quality)
            {
                SCOPED_TRACE (testing::Message()
                              << rate.sampleRate << " Hz, phaseMode " << mode << ", satQuality " << quality);

                const auto expected = phaseModeLatency (mode, rate.d) + os[(size_t) quality];
                const auto previous = processor.getLatencySamples();

                plugin->setPlainValue ("phaseMode", (float) mode);
                plugin->setPlainValue ("satQuality", (float) quality);
                plugin->prepare (rate.sampleRate, blockSize);
                expectLatency (expected, previous);

                // The VST3 host asks for the tail in samples; JUCE's LV2 host has no tail to ask for.
                if (GetParam() == Format::vst3)
                {
                    EXPECT_EQ (roundToSamples (processor.getTailLengthSeconds(), rate.sampleRate),
                               (double) (expected + tailRingOutSamples * rate.d));
                }
            }
        }
    }
}

TEST_P (Latency, FollowsParameterChangesWhileRunning)
{
    constexpr double sampleRate = 48000.0;
    const auto os = oversamplingLatency();

    plugin->prepare (sampleRate, blockSize);
    expectLatency (0, plugin->processor().getLatencySamples());

    plugin->setPlainValue ("phaseMode", 3.0f);
    expectLatency (phaseModeLatency (3, 1), 0);

    plugin->setPlainValue ("satQuality", 2.0f);
    expectLatency (phaseModeLatency (3, 1) + os[2], phaseModeLatency (3, 1));

    plugin->setPlainValue ("phaseMode", 0.0f);
    plugin->setPlainValue ("satQuality", 0.0f);
    expectLatency (0, phaseModeLatency (3, 1) + os[2]);
}

SORREL_HOST_TEST_FOR_BOTH_FORMATS (Latency);
