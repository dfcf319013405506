/*
 * Tests how a RenderSummary is formatted as a single-line JSON object and as text, and how
 * collectChangedSettings picks out the parameters that differ from their defaults. exampleSummary
 * fixes the numbers that the expected values are derived from. A silent output is used to show how
 * minus infinity is written in each format.
 */
#include "Report.h"
#include "ParameterAssignment.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace corvo::render
{
namespace
{
    // 88200 frames at 44100 Hz is 2 s, and 441 samples is 10 ms. A wall time of 0.5 s gives 2 /
    // 0.5 = 4x real time. A peak of 0.5 is -6.02 dBFS, and an RMS of 0.25 is -12.04 dBFS.
    RenderSummary exampleSummary()
    {
        RenderSummary summary;
        summary.input = "gen:noise, seed 1";
        summary.output = "out \"quoted\".wav";
        summary.outputFormat = "WAV, 24-bit";
        summary.blockSize = 256;
        summary.latencyCompensated = true;
        summary.fftEngine = "none (no FIR mode active)";
        summary.vectorPath = "SSE2";
        summary.result.sampleRate = 44100.0;
        summary.result.numChannels = 2;
        summary.result.inputFrames = 88200;
        summary.result.outputFrames = 88200;
        summary.result.latencySamples = 441;
        summary.result.inputPeak = 0.5f;
        summary.result.inputRms = 0.25;
        // Zero output level is -inf dB, which becomes null in the JSON and "-inf" in the text.
        summary.result.outputPeak = 0.0f; // silence
        summary.result.outputRms = 0.0;
        summary.result.peakDifference = 0.5f;
        summary.result.wallSeconds = 0.5;
        summary.settings.push_back ({ "b1_gain", 3.2f, "3.2 dB" });
        summary.filesWritten.add ("out \"quoted\".wav");
        return summary;
    }

    TEST (Report, JsonSummaryIsOneParsableObjectWithNullForSilence)
    {
        const auto text = formatSummaryJson (exampleSummary());
        // No newline is allowed, so the whole summary is one line and can be read line by line.
        EXPECT_FALSE (text.containsChar ('\n'));

        const auto json = juce::JSON::parse (text);
        ASSERT_TRUE (json.isObject());

        EXPECT_EQ (json["output"].toString(), "out \"quoted\".wav");
        EXPECT_EQ ((int) json["lengthSamples"], 88200);
        EXPECT_DOUBLE_EQ ((double) json["lengthSeconds"], 2.0);
        EXPECT_EQ ((int) json["latencySamples"], 441);
        EXPECT_DOUBLE_EQ ((double) json["latencyMs"], 10.0);
        EXPECT_TRUE ((bool) json["latencyCompensated"]);
        EXPECT_DOUBLE_EQ ((double) json["inputPeakDbfs"], -6.02);
        EXPECT_DOUBLE_EQ ((double) json["inputRmsDbfs"], -12.04);
        EXPECT_TRUE (json["outputPeakDbfs"].isVoid()); // -inf has no JSON spelling
        EXPECT_DOUBLE_EQ ((double) json["peakDifferenceDbfs"], -6.02);
        // identicalToInput is false because the peak difference of 0.5 is not zero.
        EXPECT_FALSE ((bool) json["identicalToInput"]);
        EXPECT_DOUBLE_EQ ((double) json["realTimeFactor"], 4.0);
        EXPECT_DOUBLE_EQ ((double) json["settings"]["b1_gain"], 3.2);
        EXPECT_EQ (json["fftEngine"].toString(), "none (no FIR mode active)");
        EXPECT_EQ (json["vectorPath"].toString(), "SSE2");
    }

    TEST (Report, TextSummaryStatesLatencyLevelsAndSettings)
    {
        const auto text = formatSummaryText (exampleSummary());

        EXPECT_TRUE (text.contains ("441 samples (10.000 ms), compensated"));
        EXPECT_TRUE (text.contains ("peak -6.02 dBFS, RMS -12.04 dBFS"));
        EXPECT_TRUE (text.contains ("peak -inf dBFS, RMS -inf dBFS"));
        EXPECT_TRUE (text.contains ("b1_gain=3.2 dB"));
        EXPECT_TRUE (text.contains ("4.0x real time"));
        EXPECT_TRUE (text.contains ("vector path") && text.contains ("SSE2"));

        auto identical = exampleSummary();
        // A zero peak difference and an empty settings list switch the text to its "identical" and
        // "all at defaults" wording.
        identical.result.peakDifference = 0.0f;
        identical.settings.clear();
        EXPECT_TRUE (formatSummaryText (identical).contains ("none, output identical to input"));
        EXPECT_TRUE (formatSummaryText (identical).contains ("all at defaults"));
    }

    TEST (Report, ListsExactlyTheSettingsThatDifferFromDefaultsInCatalogueOrder)
    {
        CorvoEQAudioProcessor processor;
        EXPECT_TRUE (collectChangedSettings (processor).empty());

        // b1_freq=25 sets the value it already has, so only three settings differ.
        for (const auto* text : { "kb1_on=1", "phaseMode=2", "b1_freq=25", "b3_gain=-2.5" }) // b1_freq: its default
            applyAssignment (processor, parseAssignment (text));

        const auto changed = collectChangedSettings (processor);
        ASSERT_EQ (changed.size(), 3u);
        // The list follows the catalogue order, not the order of assignment: phaseMode first, then
        // b3_gain, then kb1_on. phaseMode=2 is shown by its name, Linear Phase.
        EXPECT_EQ (changed[0].id, "phaseMode");
        EXPECT_EQ (changed[0].text, "Linear Phase");
        EXPECT_EQ (changed[1].id, "b3_gain");
        EXPECT_FLOAT_EQ (changed[1].value, -2.5f);
        EXPECT_EQ (changed[1].text, "-2.5 dB");
        EXPECT_EQ (changed[2].id, "kb1_on");
        EXPECT_EQ (changed[2].text, "on");
    }
} // namespace
} // namespace corvo::render
