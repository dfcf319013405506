/*
 * Tests the test-signal generators from two sides. The first is how "gen:" texts are parsed into
 * GeneratorSettings, with malformed texts rejected as usage errors. The second is what
 * GeneratedSignal produces for each waveform: an impulse at its time, a sine's frequency and
 * level, reproducible uncorrelated uniform noise, an exponential sweep's cycle count and fades,
 * and the demo's three parts. Every signal is rendered through the generate helper, which reads
 * consecutive blocks into one buffer. Most checks measure the result with LevelMeter or a
 * zero-crossing count.
 */
#include "GeneratedSignal.h"
#include "DemoSignal.h"
#include "LevelMeter.h"
#include "RenderError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace corvo::render
{
namespace
{
    constexpr double rate = 48000.0;

    // Reads the signal in blocks of blockSize into one buffer sized by getLengthInSamples; the
    // last block may be shorter. For example, 0.25 s at 48 kHz is 12000 samples, which in blocks
    // of 512 ends with a block of 224.
    juce::AudioBuffer<float> generate (const juce::String& text, const SignalShape& shape, int blockSize)
    {
        GeneratedSignal signal (parseGeneratorSettings (text, shape), shape);
        juce::AudioBuffer<float> all (shape.channels, (int) signal.getLengthInSamples());

        for (int start = 0; start < all.getNumSamples(); start += blockSize)
        {
            const auto n = juce::jmin (blockSize, all.getNumSamples() - start);
            signal.read (all, start, n);
        }

        return all;
    }

    // Counts sign changes between neighbours, with zero counted as non-negative. A sine of f Hz
    // lasting T seconds crosses about 2fT times.
    int zeroCrossings (const float* samples, int numSamples)
    {
        int count = 0;
        for (int i = 1; i < numSamples; ++i)
            count += (samples[i - 1] < 0.0f) != (samples[i] < 0.0f) ? 1 : 0;

        return count;
    }

    TEST (GeneratorSettings, ParsesEachGeneratorAndItsArgument)
    {
        const SignalShape shape { rate, 5.0, 2 };

        EXPECT_EQ (parseGeneratorSettings ("gen:impulse", shape).impulseSeconds, 0.0);
        EXPECT_EQ (parseGeneratorSettings ("gen:impulse:0.25", shape).impulseSeconds, 0.25);
        EXPECT_EQ (parseGeneratorSettings ("gen:noise", shape).seed, GeneratorSettings::defaultNoiseSeed);
        // This is the largest 32-bit unsigned value, so it is accepted, while 4294967296 below
        // must be rejected.
        EXPECT_EQ (parseGeneratorSettings ("gen:noise:4294967295", shape).seed, 4294967295u);
        EXPECT_EQ (parseGeneratorSettings ("gen:sweep", shape).waveform, Waveform::sweep);
        // Generator names are matched without regard to case.
        EXPECT_EQ (parseGeneratorSettings ("gen:SINE:997.5", shape).frequency, 997.5);
        EXPECT_EQ (parseGeneratorSettings ("gen:demo", shape).waveform, Waveform::demo);

        // Rejected forms include a missing or unknown name, an impulse time that is negative or at
        // the 5 s length, an empty argument, and a seed that is negative, non-numeric or over 32
        // bits. Also rejected are a sine with no frequency, with 0 Hz or at the 24 kHz Nyquist, an
        // argument given to sweep, and a second argument.
        for (const auto* bad : { "gen:", "gen:pink", "gen:impulse:5", "gen:impulse:-1", "gen:impulse:", "gen:noise:-3",
                                 "gen:noise:4294967296", "gen:noise:x", "gen:sine", "gen:sine:0", "gen:sine:24000",
                                 "gen:sweep:1", "gen:impulse:1:2" })
        {
            SCOPED_TRACE (bad);
            try
            {
                parseGeneratorSettings (bad, shape);
                ADD_FAILURE() << "accepted";
            }
            catch (const RenderError& e)
            {
                // Only RenderError is caught, so any other exception type would escape and fail
                // the test.
                EXPECT_EQ (e.getCode(), ExitCode::usage);
            }
        }
    }

    TEST (GeneratedSignal, IsTheSameWhateverTheBlockSize)
    {
        const SignalShape shape { rate, 0.25, 2 };

        for (const auto* text : { "gen:impulse:0.1", "gen:noise:9", "gen:sweep", "gen:sine:440", "gen:demo" })
        {
            SCOPED_TRACE (text);
            // A block of 1 << 20 is larger than the 12000 samples, so the reference is produced in
            // a single read.
            const auto whole = generate (text, shape, 1 << 20);

            // A block size of 7 does not divide 12000 evenly, so the last block is 2 samples long.
            for (auto blockSize : { 1, 7, 512 })
            {
                const auto blocks = generate (text, shape, blockSize);
                for (int channel = 0; channel < 2; ++channel)
                    EXPECT_EQ (std::memcmp (whole.getReadPointer (channel), blocks.getReadPointer (channel),
                                            sizeof (float) * (size_t) whole.getNumSamples()),
                               0)
                        << "block " << blockSize;
            }
        }
    }

    TEST (GeneratedSignal, ImpulseIsOneSampleAtTheRequestedTime)
    {
        const SignalShape shape { 44100.0, 1.0, 2 };
        const auto signal = generate ("gen:impulse:0.5", shape, 512);

        ASSERT_EQ (signal.getNumSamples(), 44100);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_EQ (signal.getSample (channel, i), i == 22050 ? generatedPeak : 0.0f) << i;
    }

    TEST (GeneratedSignal, SineHasItsFrequencyAndLevel)
    {
        const SignalShape shape { rate, 1.0, 1 };
        const auto signal = generate ("gen:sine:1000", shape, 512);
        LevelMeter level;
        level.add (signal, 0, signal.getNumSamples());

        EXPECT_NEAR (level.getPeak(), generatedPeak, 1.0e-4f);
        // A sine's RMS is its peak divided by √2, checked here to within 0.01 dB.
        EXPECT_NEAR (toDecibels (level.getRms()), toDecibels (generatedPeak / std::sqrt (2.0)), 0.01);
        // 1000 Hz for 1 s gives 2000 crossings; ±2 allows for where the first and last cycles
        // fall.
        EXPECT_NEAR (zeroCrossings (signal.getReadPointer (0), signal.getNumSamples()), 2000, 2);
    }

    TEST (GeneratedSignal, NoiseIsReproducibleUniformAndIndependentPerChannel)
    {
        const SignalShape shape { rate, 2.0, 2 };
        const auto a = generate ("gen:noise:5", shape, 512);
        // The same seed must give the same samples even when read with different block sizes.
        const auto b = generate ("gen:noise:5", shape, 4096);
        const auto other = generate ("gen:noise:6", shape, 512);
        const auto n = a.getNumSamples();

        EXPECT_EQ (std::memcmp (a.getReadPointer (1), b.getReadPointer (1), sizeof (float) * (size_t) n), 0);
        EXPECT_NE (std::memcmp (a.getReadPointer (0), other.getReadPointer (0), sizeof (float) * (size_t) n), 0);

        double sum = 0.0, product = 0.0;
        for (int i = 0; i < n; ++i)
        {
            sum += a.getSample (0, i);
            product += (double) a.getSample (0, i) * a.getSample (1, i);
        }

        LevelMeter level;
        level.add (a, 0, n);
        // For a uniform signal on [-p, p) the variance is p²/3, so the expected RMS is p/√3.
        const auto variance = (double) generatedPeak * generatedPeak / 3.0; // uniform on [-peak, peak)

        EXPECT_LE (level.getPeak(), generatedPeak);
        EXPECT_NEAR (level.getRms(), std::sqrt (variance), 0.01 * std::sqrt (variance));
        EXPECT_NEAR (sum / n, 0.0, 0.005);
        // The mean of the sample products, divided by the variance, estimates the correlation
        // between the channels.
        EXPECT_NEAR (product / n / variance, 0.0, 0.02); // channels uncorrelated
    }

    TEST (GeneratedSignal, SweepRisesExponentiallyFromTwentyHertzToBelowNyquist)
    {
        const SignalShape shape { rate, 5.0, 1 };
        const auto signal = generate ("gen:sweep", shape, 512);
        const auto* x = signal.getReadPointer (0);
        const auto f1 = sweepStartHz;
        // The top of the sweep is a fraction of Nyquist, so it stays below 24 kHz.
        const auto f2 = rate * 0.5 * sweepTopFractionOfNyquist;
        const auto ratio = std::log (f2 / f1);

        // Whole sweep: the number of cycles is the integral of the frequency, f1 T (f2/f1 - 1) / ln(f2/f1).
        const auto cycles = f1 * shape.seconds * (f2 / f1 - 1.0) / ratio;
        // Two crossings make one cycle, and the tolerance is 0.5%.
        EXPECT_NEAR (zeroCrossings (x, signal.getNumSamples()) / 2.0, cycles, cycles * 0.005);

        // Halfway through, an exponential sweep is at the geometric mean of its ends.
        const auto window = (int) (0.02 * rate);
        // The window is 960 samples (20 ms) and is centred on the middle sample.
        const auto middle = signal.getNumSamples() / 2 - window / 2;
        // Cycles in the window divided by 0.02 s gives the local frequency in hertz.
        const auto localHz = zeroCrossings (x + middle, window) / 2.0 / 0.02;
        EXPECT_NEAR (localHz, std::sqrt (f1 * f2), std::sqrt (f1 * f2) * 0.03);

        LevelMeter level;
        level.add (signal, 0, signal.getNumSamples());
        EXPECT_NEAR (level.getPeak(), generatedPeak, 1.0e-3f);
        EXPECT_NEAR (x[0], 0.0f, 1.0e-6f); // faded in and out: no click at either end
        EXPECT_LT (std::abs (x[signal.getNumSamples() - 1]), 1.0e-3f);
    }

    TEST (DemoSignal, HasThreeAudiblePartsWithinItsPeakInMonoAndStereo)
    {
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (channels);
            const SignalShape shape { rate, demoSeconds, channels };
            const auto signal = generate ("gen:demo", shape, 512);
            // Integer division leaves up to two trailing samples outside the three measured parts.
            const auto third = signal.getNumSamples() / 3;

            for (int part = 0; part < 3; ++part)
            {
                LevelMeter level;
                level.add (signal, part * third, third);
                EXPECT_LE (level.getPeak(), demoPeak) << "part " << part;
                // An RMS above -40 dB in every third shows that no part of the demo is silent.
                EXPECT_GT (toDecibels (level.getRms()), -40.0) << "part " << part;
            }
        }
    }
} // namespace
} // namespace corvo::render
