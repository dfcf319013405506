// The 240-point spectra: level of a full-scale sine, silence, and how narrow low points are read.

#include "editor/AnalyzerSpectrum.h"
#include "design/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using corvo::AnalyzerSpectrum;
using corvo::design::pi;
constexpr int N = AnalyzerSpectrum::historyLength;

std::vector<float> sine (double hz, double rate, double amplitude = 1.0)
{
    std::vector<float> x ((size_t) N);
    for (int k = 0; k < N; ++k)
        x[(size_t) k] = (float) (amplitude * std::sin (2.0 * pi * hz * k / rate));
    return x;
}

/** The point whose range [lo, hi) contains `hz`. */
int pointContaining (double hz)
{
    for (int j = 0; j < AnalyzerSpectrum::numPoints; ++j)
        if (AnalyzerSpectrum::pointEdgeHz (j) <= hz && hz < AnalyzerSpectrum::pointEdgeHz (j + 1))
            return j;
    return -1;
}

TEST (AnalyzerSpectrum, FullScaleSineReadsNearZeroDbAtItsPoint)
{
    AnalyzerSpectrum analyser;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto x = sine (1000.0, rate);
        const auto spectrum = analyser.computeSpectrum (x.data(), 0, rate);
        const auto j = pointContaining (1000.0);
        EXPECT_NEAR (spectrum[(size_t) j], 0.0f, 1.5f) << rate;

        // Far from the tone the window's leakage is far down, and every value stays in range.
        EXPECT_LT (spectrum[(size_t) pointContaining (100.0)], -60.0f) << rate;
        for (auto v : spectrum)
        {
            EXPECT_GE (v, -80.0f);
            EXPECT_LE (v, 0.0f);
        }
    }
}

TEST (AnalyzerSpectrum, ReadsTheRingFromItsOldestSample)
{
    // A ring that holds a burst at its oldest end only: rotating the start moves the burst to the
    // window's edge, where the Hann window mutes it.
    AnalyzerSpectrum analyser;
    auto x = sine (1000.0, 48000.0);
    for (int k = 256; k < N; ++k)
        x[(size_t) k] = 0.0f;

    const auto centred = analyser.computeSpectrum (x.data(), N - 1920, 48000.0); // burst mid-window
    const auto atEdge = analyser.computeSpectrum (x.data(), 0, 48000.0); // burst at the start
    const auto j = (size_t) pointContaining (1000.0);
    EXPECT_GT (centred[j], atEdge[j] + 20.0f);
}

TEST (AnalyzerSpectrum, SilenceAndUnpreparedRateAreBounded)
{
    AnalyzerSpectrum analyser;
    const std::vector<float> zeros ((size_t) N, 0.0f);
    for (auto v : analyser.computeSpectrum (zeros.data(), 123, 48000.0))
        EXPECT_EQ (v, -80.0f);

    const auto x = sine (1000.0, 48000.0);
    for (auto v : analyser.computeSpectrum (x.data(), 0, 0.0))
    {
        EXPECT_TRUE (std::isfinite (v));
        EXPECT_GE (v, -80.0f);
        EXPECT_LE (v, 0.0f);
    }
}

TEST (AnalyzerSpectrum, NarrowLowPointsInterpolateBetweenBins)
{
    // At 44.1 kHz a bin is 10.77 Hz wide. The lowest point (20 to 20.58 Hz) spans less than a bin;
    // its centre, 1.88 bins, lies between bins 1 and 2. A sine on bin 2 gives magnitudes of about
    // 1024 at bin 2 and 512 at bin 1 (the Hann window's neighbours at -6 dB), so the point reads
    // the interpolation of the two, near -0.5 dB, where a point that took one bin would read 0 or
    // -6 dB.
    constexpr double rate = 44100.0;
    const double binHz = rate / N;
    AnalyzerSpectrum analyser;
    const auto x = sine (2 * binHz, rate);
    const auto spectrum = analyser.computeSpectrum (x.data(), 0, rate);

    const auto t = std::sqrt (AnalyzerSpectrum::pointEdgeHz (0) * AnalyzerSpectrum::pointEdgeHz (1)) / binHz - 1.0;
    const auto expected = 20.0 * std::log10 ((1.0 - t) * 0.5 + t * 1.0);
    EXPECT_NEAR (spectrum[0], expected, 0.1);
    EXPECT_LT (spectrum[0], -0.2f);
    EXPECT_GT (spectrum[0], -1.0f);

    // High points span many bins and take the largest: a tone halfway between two bins near 10 kHz
    // still reads within the window's scalloping loss (1.42 dB) of 0 dB.
    const auto between = (std::floor (10000.0 / binHz) + 0.5) * binHz;
    const auto high = analyser.computeSpectrum (sine (between, rate).data(), 0, rate);
    EXPECT_NEAR (high[(size_t) pointContaining (between)], -1.42f, 0.2f);
}

} // namespace
