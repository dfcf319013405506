// The Linux and the Windows VST3 hand each other the same state and make the same sound.
//
// Disabled in an ordinary run: the Windows tree's test windows.platform_exchange runs it three times
// over one folder (tests/windows/platform_exchange.sh), first by the Linux host tests, then by the
// Windows host tests under Wine, then by the Linux ones again. Each run saves the state of one set of
// settings and the settled output of one input in every phase mode into the folder under its own
// platform's name; once the other platform's files are there, it checks that
//   - the other platform's saved state has the very bytes of its own,
//   - that state loaded here and saved again gives those bytes back,
//   - its output equals the other platform's within crossPlatformTolerance.
//
// The two builds differ in their C runtime's maths functions (coefficients) and in their FFTW (the
// Linux build uses Debian's shared library with its own set of SIMD kernels, the Windows build a
// static one of ours), so equal output need not be bit-for-bit: each sample may differ by
// single-precision rounding, amplified a little by the filters. 2e-6 is about 16 float steps at the
// output's 0.85 peak, -114 dB below full scale.

#include "HostTestFixture.h"
#include "TestSignal.h"

using namespace sorrel::hosttest;

namespace
{
#if JUCE_WINDOWS
constexpr const char* thisPlatform = "windows";
#else
constexpr const char* thisPlatform = "linux";
#endif

constexpr float crossPlatformTolerance = 2.0e-6f;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int latencyTimeoutMs = 3000;
// The input is one second of noise played over and over: once the filters have rung in, every
// chunk's output is the same (a periodic input through a time-invariant system), up to the rounding
// of partitions that fall differently in each period. That settled chunk is what is compared.
constexpr int chunk = (int) sampleRate;
constexpr int maximumChunks = 60;
constexpr float settledDifference = 1.0e-6f;
constexpr float inputPeak = 0.5f;

struct Setting
{
    const char* id;
    float value; // in the parameter's own units
};

// Shapes with different designs in every mode: a low cut, shelves, bells (one narrow, one on the
// side channel), a dynamic bell, the passive section, tilt and the output gain.
const std::vector<Setting> settings {
    { "b1_on", 1.0f },       { "b1_type", 3.0f },  { "b1_freq", 38.0f },   { "b1_slope", 1.0f },
    { "b2_on", 1.0f },       { "b2_type", 1.0f },  { "b2_freq", 120.0f },  { "b2_gain", 3.5f },
    { "b3_on", 1.0f },       { "b3_type", 0.0f },  { "b3_freq", 430.0f },  { "b3_gain", -7.0f },
    { "b3_q", 6.0f },        { "b4_on", 1.0f },    { "b4_type", 0.0f },    { "b4_freq", 2500.0f },
    { "b4_gain", 4.0f },     { "b4_chan", 2.0f },  { "b5_on", 1.0f },      { "b5_type", 0.0f },
    { "b5_freq", 5200.0f },  { "b5_gain", -3.0f }, { "b5_dynOn", 1.0f },   { "b5_dynThr", -30.0f },
    { "b5_dynRange", 6.0f }, { "b6_on", 1.0f },    { "b6_type", 2.0f },    { "b6_freq", 11000.0f },
    { "b6_gain", 2.0f },     { "pultec", 1.0f },   { "plLowBoost", 3.0f }, { "plHighBoost", 2.0f },
    { "tilt", 1.5f },        { "output", -2.0f },
};

juce::File exchangeFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("SORREL_EXCHANGE_DIR", {}));
}

juce::String peerPlatform()
{
    return juce::SystemStats::getEnvironmentVariable ("SORREL_EXCHANGE_PEER", {});
}

juce::File fileFor (const juce::String& platform, const juce::String& what)
{
    return exchangeFolder().getChildFile (platform + "-" + what);
}

void writeFloats (const juce::File& file, const juce::AudioBuffer<float>& buffer)
{
    juce::MemoryBlock bytes;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        bytes.append (buffer.getReadPointer (c), sizeof (float) * (size_t) buffer.getNumSamples());
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize())) << file.getFullPathName();
}

juce::AudioBuffer<float> readFloats (const juce::File& file, int numChannels, int numSamples)
{
    juce::MemoryBlock bytes;
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    if (! file.loadFileAsData (bytes) || bytes.getSize() != sizeof (float) * (size_t) (numChannels * numSamples))
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return buffer;
    }
    for (int c = 0; c < numChannels; ++c)
        buffer.copyFrom (c, 0, static_cast<const float*> (bytes.getData()) + (size_t) (c * numSamples), numSamples);
    return buffer;
}

/** Plays the repeated noise chunk until two successive outputs agree; the last output, or an empty
    buffer when it did not settle. */
juce::AudioBuffer<float> settledOutput (HostedPlugin& plugin, int mode)
{
    juce::AudioBuffer<float> input (2, chunk);
    juce::Random random (25);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < chunk; ++k)
            input.setSample (c, k, inputPeak * (2.0f * random.nextFloat() - 1.0f));

    plugin.setPlainValue ("phaseMode", (float) mode);
    plugin.prepare (sampleRate, blockSize);
    plugin.pump (4);
    EXPECT_TRUE (plugin.waitForLatency (phaseModeLatency (mode), latencyTimeoutMs));

    juce::AudioBuffer<float> previous;
    for (int i = 0; i < maximumChunks; ++i)
    {
        auto output = processInBlocks (plugin.processor(), input, blockSize, false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        if (previous.getNumSamples() == chunk && maxAbsDifference (output, previous) <= settledDifference)
            return output;
        previous = std::move (output);
    }
    return {};
}
} // namespace

TEST (PlatformExchange, DISABLED_StateAndOutputEqualTheOtherPlatforms)
{
    ASSERT_TRUE (exchangeFolder().isDirectory()) << "SORREL_EXCHANGE_DIR names no folder";
    const auto peer = peerPlatform();

    juce::String error;
    auto plugin = HostedPlugin::load (Format::vst3, error);
    ASSERT_NE (plugin, nullptr) << error;
    for (const auto& s : settings)
        plugin->setPlainValue (s.id, s.value);
    plugin->prepare (sampleRate, blockSize);
    plugin->pump (2);

    const auto state = plugin->saveState();
    ASSERT_GT (state.getSize(), 0u);
    ASSERT_TRUE (fileFor (thisPlatform, "state.bin").replaceWithData (state.getData(), state.getSize()));

    if (peer.isNotEmpty())
    {
        juce::MemoryBlock peerState;
        ASSERT_TRUE (fileFor (peer, "state.bin").loadFileAsData (peerState)) << "no state from " << peer;
        EXPECT_TRUE (peerState == state) << "the same settings save differently on " << peer << " ("
                                         << peerState.getSize() << " bytes) and here (" << state.getSize() << ")";

        auto restored = HostedPlugin::load (Format::vst3, error);
        ASSERT_NE (restored, nullptr) << error;
        restored->prepare (sampleRate, blockSize);
        restored->loadState (peerState);
        EXPECT_TRUE (restored->saveState() == peerState) << "the state from " << peer << " saves differently here";
    }

    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (testing::Message() << "phase mode " << mode);
        const auto output = settledOutput (*plugin, mode);
        ASSERT_EQ (output.getNumSamples(), chunk) << "the output did not settle";
        ASSERT_EQ (countNonFinite (output), 0);
        writeFloats (fileFor (thisPlatform, "output-" + juce::String (mode) + ".f32"), output);

        if (peer.isNotEmpty())
        {
            const auto peerOutput = readFloats (fileFor (peer, "output-" + juce::String (mode) + ".f32"), 2, chunk);
            const auto difference = maxAbsDifference (output, peerOutput);
            std::cout << "platform exchange: phase mode " << mode << ", largest difference from " << peer << " "
                      << difference << "\n";
            EXPECT_LE (difference, crossPlatformTolerance);
        }
    }
}
