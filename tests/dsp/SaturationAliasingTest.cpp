#include "SaturationFixture.h"

#include "dsp/SaturationShaper.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace corvo
{
namespace
{
    using SaturationAliasing = testing::SaturationFixture;

    constexpr int fftOrder = 14;
    constexpr int fftSize = 1 << fftOrder;

    /** The sine sits exactly on bin 3715 (9999.87 Hz at 44.1 kHz): over fftSize samples every harmonic
        and every alias of it falls on a bin too, so a plain (rectangular) window shows them without
        leakage once the stage has settled into its periodic state. */
    constexpr int sineBin = 3715;

    /** Level in dBFS of the largest component below 20 kHz other than the sine itself (and DC). */
    double largestAliasDbfs (const std::vector<float>& settled, double sampleRate)
    {
        juce::dsp::FFT fft (fftOrder);
        std::vector<float> data (2 * fftSize, 0.0f);
        std::copy (settled.begin(), settled.begin() + fftSize, data.begin());
        fft.performFrequencyOnlyForwardTransform (data.data(), true);

        const auto lowestBin = (int) std::ceil (20.0 * fftSize / sampleRate);
        const auto highestBin = (int) std::floor (20000.0 * fftSize / sampleRate);
        double largest = 0.0;
        for (int k = lowestBin; k <= highestBin; ++k)
            if (k != sineBin)
                largest = std::max (largest, (double) data[(size_t) k]);

        // A sine of amplitude A on a bin has magnitude A N / 2.
        return 20.0 * std::log10 (2.0 * largest / fftSize);
    }

    TEST_F (SaturationAliasing, OversamplingLowersTheLargestAliasOfALoudGritBandByAWideMargin)
    {
        fs = 44100.0;
        blockSize = 512;
        setBand (0, testing::KasType::bell, 10000.0f, 12.0f, SatColour::grit);
        setGlobals (50.0f);

        const auto frequency = sineBin * fs / fftSize;
        std::array<double, 3> aliasDb {};

        for (int quality = 0; quality < 3; ++quality)
        {
            params.set ("satQuality", (float) quality);
            prepare();

            const auto settle = samples (1.0);
            const auto out = run (settle + fftSize, testing::sine (frequency, 1.0, fs), quality);
            aliasDb[(size_t) quality] = largestAliasDbfs ({ out[0].begin() + settle, out[0].end() }, fs);
        }

        std::printf ("[ saturation aliasing ] 10 kHz at 0 dBFS, Grit bell +12 dB, 44.1 kHz: largest alias below 20 kHz "
                     "%.1f dBFS at 1x, %.1f dBFS at 4x, %.1f dBFS at 8x\n",
                     aliasDb[0], aliasDb[1], aliasDb[2]);

        // +12 dB drives the band part to three times the coarse table's span: the host-rate shaper folds
        // its strong harmonics straight back. 4x leaves only harmonics beyond the 17th to fold back inside
        // the oversampled band, 8x only those beyond the 35th.
        EXPECT_GT (aliasDb[0], -20.0);
        EXPECT_LT (aliasDb[1], aliasDb[0] - 30.0);
        EXPECT_LT (aliasDb[2], aliasDb[1] - 15.0);
    }

} // namespace
} // namespace corvo
