// Which channel layouts a host can give the plug-in, and that an accepted one really runs.

#include "HostTestFixture.h"
#include "TestSignal.h"

using namespace sorrel::hosttest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int signalLength = 2000;

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

struct LayoutCase
{
    const char* name;
    juce::AudioChannelSet in, out;
    bool acceptedByVst3;
    bool acceptedByLv2;
};

// LV2 has no bus negotiation: the Turtle declares two input and two output audio ports, all
// required, so a host can only run the plug-in in stereo. Mono exists only in VST3.
const std::vector<LayoutCase> layoutCases {
    { "mono in, mono out", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true, false },
    { "stereo in, stereo out", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true, true },
    { "stereo in, mono out", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false, false },
    { "mono in, stereo out", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false, false },
    { "5.1 in, 5.1 out", juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false, false },
};
} // namespace

class BusLayouts : public HostedPluginTest
{
};

TEST_P (BusLayouts, AcceptsMatchingMonoOrStereoOnly)
{
    auto& processor = plugin->processor();
    const auto stereoLayout = layoutOf (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());

    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = layoutOf (c.in, c.out);
        const auto expected = GetParam() == Format::vst3 ? c.acceptedByVst3 : c.acceptedByLv2;

        processor.releaseResources();
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), expected);
        EXPECT_EQ (processor.setBusesLayout (layout), expected);

        if (! expected)
        {
            EXPECT_EQ (processor.getBusesLayout(), stereoLayout) << "a rejected layout changed the buses";
            continue;
        }

        ASSERT_EQ (processor.getBusesLayout(), layout);

        // An accepted layout must process: at default settings the plug-in passes audio through.
        plugin->prepare (sampleRate, blockSize);
        const auto input = makeTestSignal (c.out.size(), signalLength, sampleRate);
        const auto output = processInBlocks (processor, input, blockSize, false);
        EXPECT_EQ (countNonFinite (output), 0);
        EXPECT_LE (maxAbsDifference (input, output), passthroughTolerance);

        processor.releaseResources();
        ASSERT_TRUE (processor.setBusesLayout (stereoLayout));
    }
}

SORREL_HOST_TEST_FOR_BOTH_FORMATS (BusLayouts);
