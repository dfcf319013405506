/*
 * Tests AmplifierStage, which applies a make-up gain and adds a harmonic path. runInBlocks slices
 * a two-channel buffer into process calls, each carrying the engaged and unityGain flags. The
 * tests check several behaviours: the level and phase of what the stage adds beyond fullGain; the
 * 30 ms ramp to unity, after which the harmonic path stops and the output is bit-exact; immediate
 * bypass and a clean re-engage; finite output around NaN or infinite samples; a shaping curve held
 * beyond its input limit; and output that does not depend on block splitting. A true third prepare
 * argument makes the stage start at unity.
 */
#include "dsp/AmplifierStage.h"
#include "dsp/AmplifierHarmonics.h"
#include "dsp/OutputStageTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvo
{
namespace
{
    using testing::component;
    using testing::makeWork;
    using testing::toDb;

    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    // -12 dB as an amplitude, 10^(-12 / 20).
    constexpr double minus12dBFS = 0.25118864315095796;

    /** Runs samples [start, start + length) of `work` through the stage in blocks of `blockSize`. */
    void runInBlocks (AmplifierStage& stage, juce::AudioBuffer<double>& work, int numChannels, int start, int length,
                      int blockSize, bool engaged, bool unityGain)
    {
        // The last call takes the remainder: 3000 samples in calls of 7 end on a call of 4.
        for (int k = start; k < start + length; k += blockSize)
        {
            // Two channel pointers are always built, so work must have two channels; numChannels
            // decides how many of them process reads.
            double* channels[] = { work.getWritePointer (0) + k, work.getWritePointer (1) + k };
            stage.process (channels, numChannels, std::min (blockSize, start + length - k), engaged, unityGain);
        }
    }

    /** Index of the first sample of `channel` that differs between a and b, or -1. */
    int firstDifference (const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b, int channel, int start,
                         int length)
    {
        // Bitwise comparison: any deviation counts.
        for (int k = start; k < start + length; ++k)
            if (a.getSample (channel, k) != b.getSample (channel, k))
                return k;
        return -1;
    }

    TEST (AmplifierStage, FullGainAddsTheHarmonicsAtTheirLevels)
    {
        // Channel 0 carries a 0 dBFS sine, channel 1 the same sine at -12 dBFS; levels relative to full scale.
        const double amplitude[] = { 1.0, minus12dBFS };
        struct Expected
        {
            int channel, harmonic;
            double levelDb;
        };
        // Levels in dB relative to full scale of the added signal. The -12 dBFS channel only
        // checks its second and third harmonics, which come out far lower than those of the 0 dBFS
        // channel.
        const Expected expected[] = {
            { 0, 1, -59.7 }, { 0, 3, -69.4 }, { 0, 2, -77.5 }, { 1, 2, -101.3 }, { 1, 3, -105.0 },
        };
        constexpr double cycles = 1.0 / 48.0; // fs / 48: 1 kHz at 48 kHz
        constexpr int window = 500 * 48; // whole periods, after the 5 Hz DC blocker has settled

        for (auto sampleRate : { 44100.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE (sampleRate);
            // One second of samples per rate; the analysed window is its last 24000 samples, 500
            // periods of 48 samples.
            const auto total = (int) sampleRate;
            const auto input =
                makeWork (total, [&] (int c, int k) { return amplitude[c] * std::sin (twoPi * cycles * k); });
            auto work = input;

            AmplifierStage stage;
            stage.prepare (sampleRate, 512, false);
            runInBlocks (stage, work, 2, 0, total, 512, true, false);

            for (int c = 0; c < 2; ++c)
            {
                // What the amplifier adds beyond its make-up gain.
                std::vector<double> added ((size_t) window);
                std::vector<double> dry ((size_t) window);
                for (int k = 0; k < window; ++k)
                {
                    dry[(size_t) k] = input.getSample (c, total - window + k);
                    // Removes the make-up gain part, leaving only what the harmonic path adds.
                    added[(size_t) k] =
                        work.getSample (c, total - window + k) - AmplifierStage::fullGain * dry[(size_t) k];
                }

                double mean = 0.0;
                for (auto v : added)
                    mean += v / window;
                EXPECT_LT (std::abs (mean), 1.0e-8) << "channel " << c << ": DC left after the blocker";

                for (const auto& e : expected)
                {
                    if (e.channel != c)
                        continue;
                    // The bin at the harmonic's multiple of fs / 48.
                    const auto h = component (added.data(), window, e.harmonic * cycles);
                    EXPECT_NEAR (toDb (std::abs (h)), e.levelDb, 0.15) << "channel " << c << " harmonic " << e.harmonic;

                    if (e.harmonic == 1)
                    {
                        // Against the input delayed as the harmonic path delays it: opposite phase.
                        const auto reference = component (dry.data(), window, cycles) *
                                               std::polar (1.0, -twoPi * cycles * stage.getHarmonicDelay());
                        // -h / reference having an angle near 0 means the added fundamental is
                        // within 0.02 rad of opposite phase.
                        EXPECT_NEAR (std::abs (std::arg (-h / reference)), 0.0, 0.02);
                    }
                }
            }
        }
    }

    TEST (AmplifierStage, UnityGainRampsDownOver30msThenStopsTheHarmonicPath)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int ramp = 1440; // floor (0.03 fs)
        constexpr double level = 0.5;
        // A constant 0.5 on both channels, so the output shows the gain directly.
        auto work = makeWork (4 * ramp, [] (int, int) { return level; });
        const auto input = work;

        AmplifierStage stage;
        stage.prepare (sampleRate, 2048, false);
        runInBlocks (stage, work, 2, 0, ramp, ramp, true, false); // lets the DC blocker settle
        ASSERT_TRUE (stage.isHarmonicPathRunning());

        // ramp - 1 samples at unity request: one step short of the end, so the gain is still above
        // 1.
        runInBlocks (stage, work, 2, ramp, ramp - 1, ramp, true, true);
        EXPECT_GT (stage.getCurrentGain(), 1.0f);
        // The gain moves by step on each sample from fullGain towards 1, so sample k of the ramp
        // carries fullGain + step * (k + 1).
        const auto step = (1.0 - AmplifierStage::fullGain) / ramp;
        for (int k : { 0, ramp / 4, ramp / 2, ramp - 2 })
            EXPECT_NEAR (work.getSample (0, ramp + k), level * (AmplifierStage::fullGain + step * (k + 1)), 3.0e-4)
                << "sample " << k << " of the ramp";

        // The single remaining sample completes the ramp, and the gain lands exactly on 1.
        runInBlocks (stage, work, 2, 2 * ramp - 1, 1, 1, true, true);
        EXPECT_EQ (stage.getCurrentGain(), 1.0f);
        EXPECT_TRUE (stage.isHarmonicPathRunning()) << "the block that ends the ramp still carries the path";

        // Only the next block at unity stops the path; from then on the output must equal the
        // input bit for bit.
        runInBlocks (stage, work, 2, 2 * ramp, ramp, ramp, true, true);
        EXPECT_FALSE (stage.isHarmonicPathRunning());
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (firstDifference (work, input, c, 2 * ramp, ramp), -1) << "unity gain at rest must be exact";
    }

    TEST (AmplifierStage, DisengagingIsImmediateAndReengagingStartsFromSilence)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int block = 480, before = 20 * block, after = 20 * block;
        const auto input = makeWork (before + block + after,
                                     [] (int c, int k) { return (c == 0 ? 0.9 : 0.6) * std::sin (twoPi * 0.013 * k); });

        auto work = input;
        AmplifierStage stage;
        stage.prepare (sampleRate, block, false);
        runInBlocks (stage, work, 2, 0, before, block, true, false);

        // One block with engaged false: gain 1, the path stopped, and the input unchanged.
        runInBlocks (stage, work, 2, before, block, block, false, false);
        EXPECT_EQ (stage.getCurrentGain(), 1.0f);
        EXPECT_FALSE (stage.isHarmonicPathRunning());
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (firstDifference (work, input, c, before, block), -1)
                << "a disengaged amplifier passes the signal";

        runInBlocks (stage, work, 2, before + block, after, block, true, false);

        // A fresh stage resting at unity and then engaged must give exactly the same samples.
        auto fresh = input;
        AmplifierStage reference;
        // Matching this reference after re-engaging shows that disengaging leaves the stage in the
        // same state as a fresh stage resting at unity.
        reference.prepare (sampleRate, block, true);
        runInBlocks (reference, fresh, 2, before + block, after, block, true, false);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (firstDifference (work, fresh, c, before + block, after), -1) << "channel " << c;
    }

    TEST (AmplifierStage, NonFiniteSamplesAddNothingToTheHarmonicPath)
    {
        // The bad sample sits 100 samples into the fourth block, on channel 0 only.
        constexpr int block = 256, bad = 3 * block + 100, total = 8 * block;

        for (auto badValue : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        {
            SCOPED_TRACE (badValue);
            auto input = makeWork (total, [] (int, int k) { return std::sin (twoPi * 0.01 * k); });
            input.setSample (0, bad, badValue);
            auto work = input;

            AmplifierStage stage;
            stage.prepare (48000.0, block, false);
            runInBlocks (stage, work, 2, 0, total, block, true, false);

            // The bad value itself still comes out non-finite.
            EXPECT_FALSE (std::isfinite (work.getSample (0, bad)));
            double added = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < total; ++k)
                {
                    if (c == 0 && k == bad)
                        continue;
                    const auto y = work.getSample (c, k);
                    ASSERT_TRUE (std::isfinite (y)) << "channel " << c << " sample " << k;
                    // Only samples more than a block after the bad one are summed, to show the
                    // path is still adding something there.
                    if (k > bad + block)
                        added += std::abs (y - AmplifierStage::fullGain * input.getSample (c, k));
                }
            EXPECT_GT (added, 0.0) << "the harmonic path must keep running after the bad sample";
        }
    }

    TEST (AmplifierStage, HarmonicCurveHoldsInputsBeyondPlus12dBFS)
    {
        // Inputs beyond this limit must give the same shape value as the limit itself, on both
        // signs.
        const auto limit = amplifierHarmonics::inputLimit;
        for (auto x : { 4.0, 8.0, 1.0e6 })
        {
            // Within rounding: the compiler may fold the call at the constant limit differently
            // from the one it makes at run time.
            EXPECT_DOUBLE_EQ (amplifierHarmonics::shape (x), amplifierHarmonics::shape (limit)) << x;
            EXPECT_DOUBLE_EQ (amplifierHarmonics::shape (-x), amplifierHarmonics::shape (-limit)) << x;
        }
        // The curve must still vary just below the limit, so the test cannot pass with a flat
        // curve.
        EXPECT_NE (amplifierHarmonics::shape (limit), amplifierHarmonics::shape (0.9 * limit));
    }

    TEST (AmplifierStage, OutputDoesNotDependOnHowTheSignalIsSplitIntoBlocks)
    {
        // Rising from unity to full gain, so both the per-sample gain and the harmonic amount move.
        constexpr int total = 3000;
        const auto input =
            makeWork (total, [] (int c, int k) { return (c == 0 ? 1.2 : 0.7) * std::sin (0.05 * k + c); });

        for (int channels : { 1, 2 })
        {
            auto whole = input;
            AmplifierStage reference;
            // The reference runs the whole signal in one call with a matching maximum block.
            reference.prepare (44100.0, total, true);
            runInBlocks (reference, whole, channels, 0, total, total, true, false);

            struct Split
            {
                int maximumBlock, callSize;
            };
            // maximumBlock goes to prepare and callSize sets the slicing. The last split makes
            // calls of 3000 samples on a stage prepared for 256.
            for (auto split : { Split { total, 1 }, Split { total, 7 }, Split { total, 64 }, Split { total, 511 },
                                Split { 256, total } })
            {
                auto pieces = input;
                AmplifierStage stage;
                stage.prepare (44100.0, split.maximumBlock, true);
                runInBlocks (stage, pieces, channels, 0, total, split.callSize, true, false);

                for (int c = 0; c < channels; ++c)
                    EXPECT_EQ (firstDifference (pieces, whole, c, 0, total), -1)
                        << channels << " channel(s), maximum block " << split.maximumBlock << ", calls of "
                        << split.callSize;
            }
        }
    }

} // namespace
} // namespace corvo
