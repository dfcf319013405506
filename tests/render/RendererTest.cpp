/*
 * Tests renderSignal with a fake delaying processor and with the real CorvoEQAudioProcessor,
 * collecting what it writes in MemorySink. The tests cover alignment and length under latency
 * compensation, level measurement, refusal of an unsupported channel count, cancellation between
 * blocks, and the real processor returning its input at defaults. Each case builds two
 * GeneratedSignal objects from the same settings and shape. One is rendered and the other serves
 * as the untouched reference for the expected samples.
 */
#include "Renderer.h"
#include "FakeProcessors.h"
#include "GeneratedSignal.h"
#include "LevelMeter.h"
#include "ParameterAssignment.h"
#include "RenderError.h"

#include "plugin/LatencyModel.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace corvo::render
{
namespace
{
    /** Keeps everything written to it. */
    class MemorySink : public AudioSink
    {
    public:
        // One sample vector per channel; write appends numSamples from startSample for each of
        // them, reading as many channels from the block as the sink was built with.
        explicit MemorySink (int numChannels) : channels ((size_t) numChannels) {}

        void write (const juce::AudioBuffer<float>& block, int startSample, int numSamples) override
        {
            for (size_t c = 0; c < channels.size(); ++c)
                channels[c].insert (channels[c].end(), block.getReadPointer ((int) c, startSample),
                                    block.getReadPointer ((int) c, startSample) + numSamples);
        }

        std::vector<std::vector<float>> channels;
    };

    constexpr double rate = 48000.0;

    // Sample i of the expected output is gain times the reference at i - shift, so a shift of the
    // latency describes the reference delayed by that many samples.
    std::vector<float> expectedChannel (const GeneratedSignal& signal, int channel, juce::int64 shift, float gain)
    {
        std::vector<float> samples ((size_t) signal.getLengthInSamples());
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = gain * signal.sampleAt (channel, (juce::int64) i - shift);

        return samples;
    }

    struct LatencyCase
    {
        int latency;
        int blockSize;
        bool compensate;
        int channels;
    };

    TEST (Renderer, AlignsOutputWithInputExactlyWhenCompensatingAndKeepsTheLength)
    {
        // The cases cover block size 1, odd sizes, a latency larger than the block, and 3000
        // samples against a signal of 0.05 s at 48 kHz, which is 2400 samples.
        const LatencyCase cases[] = {
            { 0, 512, false, 2 },   { 0, 1, true, 1 },     { 37, 16, true, 2 },    { 37, 16, false, 2 },
            { 5, 7, true, 1 },      { 1000, 64, true, 2 }, { 1000, 64, false, 1 }, // latency above the block size
            { 3000, 512, true, 2 }, // latency above the whole signal
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "latency " << c.latency << ", block " << c.blockSize
                                             << (c.compensate ? ", compensated" : "") << ", channels " << c.channels);
            const SignalShape shape { rate, 0.05, c.channels };
            GeneratorSettings settings;
            GeneratedSignal reference (settings, shape);
            GeneratedSignal source (settings, shape);
            test::DelayProcessor processor (c.latency);
            MemorySink sink (c.channels), inputTap (c.channels), outputTap (c.channels);
            RenderSettings render { c.blockSize, c.compensate };
            render.inputTap = &inputTap;
            render.outputTap = &outputTap;

            const auto result = renderSignal (processor, source, sink, render);
            const auto n = reference.getLengthInSamples();
            // Without compensation the output is the input delayed by the latency; with it, the
            // output lines up sample for sample.
            const auto shift = c.compensate ? 0 : c.latency;

            EXPECT_EQ (result.latencySamples, c.latency);
            EXPECT_EQ (result.inputFrames, n);
            EXPECT_EQ (result.outputFrames, n);
            // With compensation the processor is fed latency extra frames to flush it: latency 37
            // and n input frames give n + 37 processed, while the output still has n frames.
            EXPECT_EQ (processor.framesProcessed, n + (c.compensate ? c.latency : 0));
            EXPECT_LE (processor.largestBlock, c.blockSize);
            EXPECT_EQ (processor.preparedBlockSize, c.blockSize);
            EXPECT_EQ (processor.preparedRate, rate);
            EXPECT_EQ (processor.getTotalNumInputChannels(), c.channels);
            // The peak difference is exactly zero only when output and input line up, which is
            // when compensating or when there is no latency.
            EXPECT_EQ (result.peakDifference == 0.0f, c.compensate || c.latency == 0);

            for (int channel = 0; channel < c.channels; ++channel)
                EXPECT_EQ (sink.channels[(size_t) channel], expectedChannel (reference, channel, shift, 1.0f));

            // The taps see the input without the silence fed after it, and exactly what was written.
            EXPECT_EQ (outputTap.channels, sink.channels);
            for (int channel = 0; channel < c.channels; ++channel)
                EXPECT_EQ (inputTap.channels[(size_t) channel], expectedChannel (reference, channel, 0, 1.0f));
        }
    }

    TEST (Renderer, MeasuresLevelsAndThePeakDifferenceFromInput)
    {
        const SignalShape shape { rate, 0.5, 2 };
        GeneratorSettings sine;
        sine.waveform = Waveform::sine;
        sine.frequency = 1000.0;
        GeneratedSignal source (sine, shape);
        test::DelayProcessor halfGain (0, 0.5f);
        MemorySink sink (2);

        const auto result = renderSignal (halfGain, source, sink, { 256, false });

        // The sine's peak of -6.02 dBFS is an amplitude of 0.5 and its RMS is 3.01 dB lower.
        // Halving the gain takes both down a further 6.02 dB, and the difference from the input is
        // then half the input peak.
        EXPECT_NEAR (toDecibels (result.inputPeak), -6.02, 0.01);
        EXPECT_NEAR (toDecibels (result.inputRms), -9.03, 0.01);
        EXPECT_NEAR (toDecibels (result.outputPeak), -12.04, 0.01);
        EXPECT_NEAR (toDecibels (result.outputRms), -15.05, 0.01);
        EXPECT_NEAR (result.peakDifference, result.inputPeak * 0.5f, 1.0e-6f);
        EXPECT_EQ (result.sampleRate, rate);
        EXPECT_EQ (result.numChannels, 2);
    }

    TEST (Renderer, RefusesAChannelCountTheProcessorDoesNotTake)
    {
        const SignalShape mono { rate, 0.01, 1 };
        GeneratedSignal source ({}, mono);
        test::DelayProcessor stereoOnly (0, 1.0f, false);
        MemorySink sink (1);

        try
        {
            // The processor built with false does not take the mono source, so renderSignal throws
            // RenderError with inputError instead of rendering.
            renderSignal (stereoOnly, source, sink, {});
            FAIL() << "rendered";
        }
        catch (const RenderError& e)
        {
            EXPECT_EQ (e.getCode(), ExitCode::inputError);
        }
    }

    TEST (Renderer, StopsBetweenBlocksWhenCancelled)
    {
        GeneratedSignal source ({}, { rate, 1.0, 2 });
        test::DelayProcessor processor (0);
        MemorySink sink (2);
        std::atomic<bool> cancel { false };
        int blocks = 0;

        try
        {
            renderSignal (
                processor, source, sink, { 512, false },
                [&] (double)
                {
                    // The progress callback runs once per block; setting cancel on the third call
                    // stops the render before a fourth block, so exactly 3 × 512 frames are
                    // processed and RenderError carries interrupted.
                    if (++blocks == 3)
                        cancel = true;
                },
                &cancel);
            FAIL() << "rendered";
        }
        catch (const RenderError& e)
        {
            EXPECT_EQ (e.getCode(), ExitCode::interrupted);
        }

        EXPECT_EQ (processor.framesProcessed, 3 * 512);
    }

    TEST (Renderer, TheProcessorAtDefaultSettingsReturnsItsInputAndReportsItsLatency)
    {
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (channels);
            const SignalShape shape { rate, 0.2, channels };
            GeneratedSignal reference ({}, shape), source ({}, shape);
            CorvoEQAudioProcessor processor;
            MemorySink sink (channels);

            // The block size 333 does not divide the signal length, so the last block is a partial
            // one.
            const auto result = renderSignal (processor, source, sink, { 333, false });

            EXPECT_EQ (result.latencySamples, 0);
            for (int channel = 0; channel < channels; ++channel)
                EXPECT_EQ (sink.channels[(size_t) channel], expectedChannel (reference, channel, 0, 1.0f));
        }

        CorvoEQAudioProcessor linearPhase;
        applyAssignment (linearPhase, parseAssignment ("phaseMode=Linear Phase"));
        GeneratedSignal source ({}, { rate, 0.05, 2 });
        MemorySink sink (2);

        // In linear phase the reported latency matches phaseModeLatency for this rate, and
        // compensation still keeps the output the same length as the input.
        const auto result = renderSignal (linearPhase, source, sink, { 512, true });
        EXPECT_EQ (result.latencySamples, phaseModeLatency ((int) PhaseMode::linearPhase, rateMultiplierFor (rate)));
        EXPECT_EQ (result.outputFrames, result.inputFrames);
    }
} // namespace
} // namespace corvo::render
