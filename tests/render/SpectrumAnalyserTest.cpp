// The Welch spectrum behind --spectrum-png against analytic levels, and the display points the
// picture draws from it.

#include "SpectrumAnalyser.h"
#include "SpectrumPlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace corvo::render
{
namespace
{
    /** A sine of `amplitude` at `frequency` in channel 0 and, unless `leftOnly`, every other channel. */
    juce::AudioBuffer<float> sine (int channels, int length, double frequency, double rate, double amplitude,
                                   bool leftOnly = false)
    {
        // Cleared first so that with leftOnly the channels after the first stay silent.
        juce::AudioBuffer<float> buffer (channels, length);
        buffer.clear();

        // Sample n is amplitude * sin (2π f n / rate); at 48000 Hz and about 1002 Hz one cycle
        // spans about 48 samples.
        for (int c = 0; c < (leftOnly ? 1 : channels); ++c)
            for (int n = 0; n < length; ++n)
                buffer.setSample (
                    c, n, (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * n / rate)));

        return buffer;
    }

    /** Uniform white noise with peak `amplitude` (mean square amplitude^2 / 3). */
    juce::AudioBuffer<float> noise (int channels, int length, float amplitude)
    {
        // A fixed seed makes the noise, and so every spectrum built from it, identical on each
        // run.
        juce::Random random (42);
        juce::AudioBuffer<float> buffer (channels, length);

        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < length; ++n)
                buffer.setSample (c, n, amplitude * (2.0f * random.nextFloat() - 1.0f));

        return buffer;
    }

    /** Writes `signal` in blocks of `blockSize` frames, the way the renderer hands them over. */
    Spectrum analyse (const juce::AudioBuffer<float>& signal, double rate, int blockSize)
    {
        SpectrumAnalyser analyser (rate, signal.getNumChannels());

        // The last block may be shorter, e.g. 20000 frames in blocks of 4097 give four full blocks
        // and one of 3612.
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
            analyser.write (signal, start, juce::jmin (blockSize, signal.getNumSamples() - start));

        return analyser.getSpectrum();
    }

    double meanPowerDb (const Spectrum& spectrum, size_t firstBin, size_t endBin)
    {
        // Levels are turned back into power before averaging, so the result is the dB of the mean
        // power rather than the mean of the dB values.
        double sum = 0.0;
        for (auto k = firstBin; k < endBin; ++k)
            sum += std::pow (10.0, spectrum.levelsDb[k] / 10.0);

        return 10.0 * std::log10 (sum / (double) (endBin - firstBin));
    }

    // One row per case: the sine sits exactly on the centre of bin `bin`, and expectedDb is its
    // level there.
    struct SineCase
    {
        double rate;
        int channels;
        int fftSize; ///< about 5.9 Hz bins at every rate
        int bin;
        bool leftOnly;
        double expectedDb;
    };

    TEST (SpectrumAnalyser, AFullScaleSineOnABinReadsZeroDbfsThereAtEveryRate)
    {
        const SineCase cases[] = {
            { 48000.0, 1, 8192, 171, false, 0.0 },
            { 44100.0, 2, 8192, 465, false, 0.0 },
            { 8000.0, 1, 1024, 100, false, 0.0 },
            // Power is averaged over the channels: one silent channel of two halves it.
            { 96000.0, 2, 16384, 2000, true, -3.0103 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.channels << " channel(s)");
            // The bin's centre frequency, e.g. 171 * 48000 / 8192 = 1001.95 Hz.
            const auto frequency = c.bin * c.rate / c.fftSize;
            // One second of signal, since the length in frames equals the rate, fed in blocks of
            // 1000 frames.
            const auto spectrum =
                analyse (sine (c.channels, (int) c.rate, frequency, c.rate, 1.0, c.leftOnly), c.rate, 1000);

            ASSERT_EQ (spectrum.fftSize, c.fftSize);
            ASSERT_EQ (spectrum.levelsDb.size(), (size_t) c.fftSize / 2 + 1);
            // Frames overlap by half, e.g. at 48000 Hz with 8192 points (48000 - 8192) / 4096 + 1
            // = 10 frames by integer division.
            EXPECT_EQ (spectrum.framesAnalysed, (juce::int64) (c.rate - c.fftSize) / (c.fftSize / 2) + 1);

            const auto loudest = std::max_element (spectrum.levelsDb.begin(), spectrum.levelsDb.end());
            EXPECT_EQ (loudest - spectrum.levelsDb.begin(), c.bin);
            EXPECT_DOUBLE_EQ (spectrum.frequencyOfBin (c.bin), frequency);
            // A full-scale sine must read 0 dB at its bin; the two-channel case with one silent
            // channel reads 10 log10 (0.5) = -3.0103 dB.
            EXPECT_NEAR (spectrum.levelsDb[(size_t) c.bin], c.expectedDb, 0.1);

            // Hann sidelobes fall 18 dB an octave: 50 bins away the sine has left no trace.
            EXPECT_LT (spectrum.levelsDb[(size_t) c.bin + 50], c.expectedDb - 100.0);
            EXPECT_LT (spectrum.levelsDb[(size_t) c.bin - 50], c.expectedDb - 100.0);
        }
    }

    TEST (SpectrumAnalyser, WhiteNoiseReadsItsFlatExpectedLevel)
    {
        constexpr double rate = 48000.0;
        constexpr float peak = 0.5f;
        // Two seconds of stereo noise with peak 0.5, fed in blocks of 512 frames.
        const auto spectrum = analyse (noise (2, 2 * (int) rate, peak), rate, 512);

        // Mean square peak^2 / 3 spread over N Hann-windowed bins: s^2 * 4 * sum(w^2) / sum(w)^2,
        // which is s^2 * 6 / N.
        const auto expectedDb = 10.0 * std::log10 (peak * peak / 3.0 * 6.0 / spectrum.fftSize);
        // With 8192 points the expected level is 10 log10 (0.25 / 3 * 6 / 8192), about -42.1 dB.
        const auto bins = spectrum.levelsDb.size();

        // The mean leaves out the first and the last bin.
        EXPECT_NEAR (meanPowerDb (spectrum, 1, bins - 1), expectedDb, 0.1);

        // Eight equal bands must each be within 0.5 dB of the expected level, which checks
        // flatness, not just the overall average; with 4097 bins the first band is bins 1 to 511.
        constexpr size_t bands = 8;
        for (size_t band = 0; band < bands; ++band)
            EXPECT_NEAR (meanPowerDb (spectrum, 1 + band * (bins - 2) / bands, 1 + (band + 1) * (bins - 2) / bands),
                         expectedDb, 0.5)
                << "band " << band;
    }

    TEST (SpectrumAnalyser, SilenceAndNothingGiveTheFloor)
    {
        juce::AudioBuffer<float> silence (2, 48000);
        silence.clear();

        // One second of zeros, and a buffer of no frames for which analyse never calls write.
        for (const auto& spectrum :
             { analyse (silence, 48000.0, 4096), analyse (juce::AudioBuffer<float> (2, 0), 48000.0, 1) })
        {
            EXPECT_EQ (spectrum.levelsDb.size(), (size_t) spectrum.fftSize / 2 + 1);
            // Every bin must equal spectrumFloorDb exactly, with the same bin count in both cases.
            EXPECT_TRUE (std::all_of (spectrum.levelsDb.begin(), spectrum.levelsDb.end(),
                                      [] (double db) { return db == spectrumFloorDb; }));
        }
    }

    TEST (SpectrumAnalyser, BlockSizesDoNotChangeTheResult)
    {
        const auto signal = noise (2, 20000, 0.25f);
        // The whole signal in a single write is the reference.
        const auto whole = analyse (signal, 48000.0, signal.getNumSamples());

        // Exact equality: one-frame, odd-sized and larger-than-a-hop blocks must all yield
        // bit-identical levels.
        for (int blockSize : { 1, 7, 4097 })
            EXPECT_EQ (analyse (signal, 48000.0, blockSize).levelsDb, whole.levelsDb) << blockSize;
    }

    TEST (SpectrumAnalyser, ASignalShorterThanOneFrameIsAnalysedAsOneShortFrame)
    {
        constexpr double rate = 48000.0;
        constexpr int bin = 820; // 4804.7 Hz
        // Both sines start at frame 0 with the same frequency, so the short one is the first 1000
        // frames of the long one.
        const auto signal = sine (2, 12000, bin * rate / 8192, rate, 1.0);
        const auto shortSignal = sine (2, 1000, bin * rate / 8192, rate, 1.0);

        SpectrumAnalyser analyser (rate, 2);
        // 1000 frames, fewer than one 8192-point frame.
        analyser.write (shortSignal, 0, shortSignal.getNumSamples());
        const auto spectrum = analyser.getSpectrum();

        EXPECT_EQ (spectrum.framesAnalysed, 1);
        // The short frame still puts a full-scale sine at 0 dB in its bin.
        EXPECT_NEAR (spectrum.levelsDb[bin], 0.0, 0.1);

        // Asking early does not disturb the running average: writing on gives what one long
        // write gives.
        analyser.write (signal, shortSignal.getNumSamples(), signal.getNumSamples() - shortSignal.getNumSamples());
        // The remaining 11000 frames start where the short write ended, so both analysers have
        // seen the same 12000 frames.
        EXPECT_EQ (analyser.getSpectrum().levelsDb, analyse (signal, rate, signal.getNumSamples()).levelsDb);
    }

    TEST (SpectrumPlot, DisplayPointsKeepNarrowPeaksAndTheAxisMakesRoomForOvers)
    {
        Spectrum spectrum;
        spectrum.sampleRate = 48000.0;
        spectrum.fftSize = 8192;
        // 8192 / 2 + 1 bins, all at -120 dB apart from the two peaks set next.
        spectrum.levelsDb.assign (4097, -120.0);
        spectrum.levelsDb[2560] = -20.0; // 15 kHz, where a pixel column spans several bins
        spectrum.levelsDb[5] = -30.0; // 29.3 Hz, where a bin spans many columns

        // The highest level among points within [low, high], or -1000 when no point falls there.
        const auto loudestBetween = [] (const std::vector<SpectrumDisplayPoint>& points, double low, double high)
        {
            auto db = -1000.0;
            for (const auto& p : points)
                if (p.frequencyHz >= low && p.frequencyHz <= high)
                    db = juce::jmax (db, p.db);
            return db;
        };

        // The same spectrum serves as both input and output; with nothing above 0 dB the axis tops
        // out at 0 dB and reaches 24000 Hz, half the rate.
        const auto geometry = spectrumPlotGeometry (spectrum, spectrum);
        EXPECT_EQ (geometry.topDb, 0.0);
        EXPECT_EQ (geometry.highHz, 24000.0);

        const auto points = spectrumDisplayPoints (spectrum, geometry);
        // One display point per pixel column of the plot area.
        ASSERT_EQ (points.size(), (size_t) juce::roundToInt (geometry.area.getWidth()));
        EXPECT_NEAR (points.front().frequencyHz, spectrumLowHz, 0.1);
        EXPECT_NEAR (points.back().frequencyHz, 24000.0, 100.0);
        // 2560 * 48000 / 8192 = 15000 Hz; a column covering several bins must keep the narrow peak
        // at exactly -20 dB.
        EXPECT_EQ (loudestBetween (points, 14000.0, 16000.0), -20.0);
        // At 29.3 Hz bin 5 spreads over many columns, so the points near it only need to come
        // within 2 dB of the peak.
        EXPECT_NEAR (loudestBetween (points, 25.0, 35.0), -30.0, 2.0);
        // Neither peak may raise the points between 1 and 10 kHz.
        EXPECT_EQ (loudestBetween (points, 1000.0, 10000.0), -120.0);

        spectrum.levelsDb[100] = 4.0;
        // A single bin at +4 dB moves the top of the axis from 0 to +10 dB.
        EXPECT_EQ (spectrumPlotGeometry (spectrum, spectrum).topDb, 10.0);
    }
} // namespace
} // namespace corvo::render
