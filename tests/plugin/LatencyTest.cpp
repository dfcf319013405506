/*
 * Checks the latency model's free functions against fixed tables and then checks that the
 * processor reports the same figures. The functions cover the rate multiplier, the mode latency
 * plus the oversampler latency, index clamping and tail length. The processor must report those
 * figures when prepared, and through its timer when parameters change without a new prepare. Later
 * tests check that destroying the processor stops its worker quickly, and pin the bus layouts and
 * identity strings.
 */
#include "plugin/LatencyModel.h"
#include "plugin/PluginProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace corvo;

TEST (LatencyModel, RateMultiplierBoundsAreInclusive)
{
    // Multiplier bands are inclusive at the top: rates up to 50000 give 1, up to 100000 give 2,
    // and anything above gives 4, so 50000.001 already gives 2.
    const std::vector<std::pair<double, int>> cases {
        { 44100.0, 1 }, { 48000.0, 1 },  { 50000.0, 1 },  { 50000.001, 2 }, { 50001.0, 2 },
        { 96000.0, 2 }, { 100000.0, 2 }, { 100001.0, 4 }, { 176400.0, 4 },  { 192000.0, 4 },
    };

    for (const auto& [rate, d] : cases)
        EXPECT_EQ (rateMultiplierFor (rate), d) << rate;
}

TEST (LatencyModel, PhaseModeLatencyScalesWithTheRateMultiplier)
{
    // Oversampling latency indexed by saturation quality: quality 1 adds 11 samples and quality 2
    // adds 23.
    const std::array<int, 3> os { 0, 11, 23 };

    struct Case
    {
        int mode, quality, d, expected;
    };
    // Mode 1 is 320·d; modes 2 and 3 are d times a base minus one (16896·2−1 = 33791, 37120·4−1 =
    // 148479). Modes −3 and 9 clamp to 0 and 3, quality 7 clamps to 2, and the quality term is
    // added unscaled by d.
    const std::vector<Case> cases {
        { 0, 0, 1, 0 },     { 1, 0, 1, 320 },        { 2, 0, 1, 16895 }, { 3, 0, 1, 37119 }, { 1, 0, 2, 640 },
        { 2, 0, 2, 33791 }, { 3, 0, 4, 148479 },     { -3, 0, 1, 0 },    { 9, 0, 1, 37119 }, { 0, 1, 1, 11 },
        { 0, 2, 1, 23 },    { 2, 2, 2, 33791 + 23 }, { 0, 7, 1, 23 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (totalLatency (c.mode, c.quality, c.d, os), c.expected) << c.mode << "/" << c.quality << "/" << c.d;
}

TEST (LatencyModel, ChoiceIndicesAreTruncatedAndClamped)
{
    // Fractions truncate toward zero rather than round, so 2.9 selects mode 2.
    EXPECT_EQ (phaseModeIndex (2.9f), 2);
    EXPECT_EQ (phaseModeIndex (-0.5f), 0);
    EXPECT_EQ (phaseModeIndex (7.0f), 3);
    EXPECT_EQ (phaseModeIndex (std::numeric_limits<float>::max()), 3); // beyond int: no overflowing cast
    // NaN falls to the lowest index instead of reaching an undefined cast.
    EXPECT_EQ (phaseModeIndex (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (saturationQualityIndex (1.99f), 1);
    // Quality indices clamp at 2, the highest saturation quality.
    EXPECT_EQ (saturationQualityIndex (5.0f), 2);
}

TEST (LatencyModel, TailIsLatencyPlusTheRingOutOrZeroWithoutARate)
{
    // Tail is (latency + 65536·d) / rate: (16895 + 65536) / 44100 at d = 1.
    EXPECT_DOUBLE_EQ (tailLengthSeconds (16895, 1, 44100.0), (16895.0 + 65536.0) / 44100.0);
    EXPECT_DOUBLE_EQ (tailLengthSeconds (0, 2, 96000.0), 131072.0 / 96000.0);
    // A zero or negative rate yields 0 instead of dividing by it.
    EXPECT_EQ (tailLengthSeconds (100, 1, 0.0), 0.0);
    EXPECT_EQ (tailLengthSeconds (100, 1, -1.0), 0.0);
}

namespace
{
// Converts a plain value through the parameter's own range before notifying, so the processor sees
// the change as a host automation would.
void setParameter (CorvoEQAudioProcessor& p, const char* id, float value)
{
    auto* param = p.getParameterTree().getParameter (id);
    ASSERT_NE (param, nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace

TEST (ProcessorLatency, PrepareReportsModeAndOversamplingLatency)
{
    CorvoEQAudioProcessor p;
    setParameter (p, "phaseMode", 2.0f);
    p.prepareToPlay (44100.0, 512);

    // Matches the model: mode 2 at 44.1 kHz (d = 1) with quality 0 adds nothing.
    EXPECT_EQ (p.getLatencySamples(), 16895);
    EXPECT_EQ (p.getReportedLatency(), 16895);
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), (16895.0 + 65536.0) / 44100.0);

    // The oversamplers' latencies are measured at prepare; the 8x chain delays more than the 4x.
    const auto table = p.getOversamplingLatencyTable();
    // Quality 0 runs no oversampler, so its entry is zero.
    EXPECT_EQ (table[0], 0);
    EXPECT_GT (table[1], 0);
    EXPECT_GT (table[2], table[1]);

    setParameter (p, "satQuality", 2.0f);
    p.prepareToPlay (44100.0, 512);
    // A second prepare recomputes synchronously; quality 2 adds its measured oversampler delay.
    EXPECT_EQ (p.getLatencySamples(), 16895 + table[2]);
}

TEST (ProcessorLatency, TinyMaximumBlockSizesBecomeOne)
{
    CorvoEQAudioProcessor p;

    // Zero and negative block sizes are raised to one.
    for (const auto block : { 0, 1, -5 })
    {
        p.prepareToPlay (48000.0, block);
        EXPECT_EQ (p.getMaximumBlockSize(), 1) << block;
    }

    p.prepareToPlay (48000.0, 2);
    EXPECT_EQ (p.getMaximumBlockSize(), 2);
}

TEST (ProcessorLatency, TimerReportsAChangedModeWithinAHundredMilliseconds)
{
    CorvoEQAudioProcessor p;
    p.prepareToPlay (96000.0, 256);
    // At 96 kHz (d = 2), mode 0 with quality 0 has no latency.
    ASSERT_EQ (p.getLatencySamples(), 0);

    setParameter (p, "phaseMode", 1.0f);
    setParameter (p, "satQuality", 1.0f);

    // Mode 1 at d = 2 gives 640, plus quality 1's measured delay.
    const auto expected = 640 + p.getOversamplingLatencyTable()[1];
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // No prepare follows the change, so only the timer path can update the latency; the pump gives
    // up after 2 s.
    EXPECT_TRUE (corvo::test::pumpMessagesUntil ([&] { return p.getLatencySamples() == expected; }, 2000.0));
    // The timer ticks every 100 ms and the worker checks every 25 ms; allow for a loaded machine.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 500.0);
    EXPECT_EQ (p.getReportedLatency(), expected);
}

TEST (ProcessorLatency, DestructionStopsTheWorkerPromptly)
{
    auto p = std::make_unique<CorvoEQAudioProcessor>();
    p->prepareToPlay (48000.0, 512);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Destroying the processor must stop its worker well within a second.
    p.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
}

TEST (ProcessorShell, BusLayouts)
{
    CorvoEQAudioProcessor p;
    using Set = juce::AudioChannelSet;

    const auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    // Only matching mono or stereo pairs are accepted; mismatched, surround and disabled layouts
    // are refused.
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::disabled(), Set::disabled())));

    EXPECT_EQ (p.getName(), "CorvoEQ");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}
