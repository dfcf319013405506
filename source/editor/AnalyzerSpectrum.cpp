/*
 * Windows a ring of 4096 samples, transforms it and reduces the magnitudes to 240 log-spaced
 * points in dB. The window is built once in the constructor. computeSpectrum reuses the member
 * buffers on every call, so one instance serves one caller at a time.
 */
#include "editor/AnalyzerSpectrum.h"

#include "design/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace corvo
{

namespace
{
    constexpr double lowestHz = 20.0;
    constexpr double spanRatio = 1000.0; // 20 Hz to 20 kHz
    // Quarter of the transform size: the Hann window's coherent gain of 0.5 times N / 2.
    constexpr float fullScaleMagnitude = AnalyzerSpectrum::historyLength / 4.0f;
    constexpr int nyquistBin = AnalyzerSpectrum::historyLength / 2;
} // namespace

AnalyzerSpectrum::AnalyzerSpectrum()
{
    const double twoPi = 2.0 * design::pi;
    for (int i = 0; i < historyLength; ++i)
        analysisWindow[(size_t) i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / (historyLength - 1)));
}

double AnalyzerSpectrum::pointEdgeHz (int j) noexcept
{
    return lowestHz * std::pow (spanRatio, (double) j / numPoints);
}

AnalyzerSpectrum::Spectrum AnalyzerSpectrum::computeSpectrum (const float* ring, int start, double sampleRate) noexcept
{
    for (int k = 0; k < historyLength; ++k)
        fftWork[(size_t) k] = ring[(start + k) % historyLength] * analysisWindow[(size_t) k];

    fft.forward (fftWork.get(), fftSpectrum.get());
    for (int k = 0; k <= nyquistBin; ++k)
        magnitudes[(size_t) k] = std::hypot (fftSpectrum[(size_t) (2 * k)], fftSpectrum[(size_t) (2 * k + 1)]);

    const double binHz = std::max (sampleRate, 1.0) / historyLength;
    Spectrum result {};

    for (int j = 0; j < numPoints; ++j)
    {
        const double lo = pointEdgeHz (j);
        const double hi = pointEdgeHz (j + 1);
        // Starting at bin 1 keeps the DC bin out of every point; at 48 kHz a bin is 48000 / 4096,
        // about 11.72 Hz.
        const int a = std::clamp ((int) std::floor (lo / binHz), 1, nyquistBin);
        const int b = std::clamp ((int) std::ceil (hi / binHz), a, nyquistBin);

        float m = 0.0f;
        if (b - a <= 1)
        {
            // For point 0 at 48 kHz, the edges 20 and about 20.58 Hz give a = 1 and b = 2, so the
            // centre at 20.29 Hz sits at c = 1.73 and mixes bins 1 and 2 at 0.27 and 0.73. The
            // upper clamp keeps i + 1 within the Nyquist bin.
            const double c = std::clamp (std::sqrt (lo * hi) / binHz, 1.0, (double) (nyquistBin - 1));
            const auto i = (int) c;
            const auto t = (float) (c - i);
            m = (1.0f - t) * magnitudes[(size_t) i] + t * magnitudes[(size_t) i + 1];
        }
        else
        {
            for (int k = a; k <= b; ++k)
                m = std::max (m, magnitudes[(size_t) k]);
        }

        m /= fullScaleMagnitude;
        result[(size_t) j] = m > 0.0f ? std::clamp (20.0f * std::log10 (m), floorDb, 0.0f) : floorDb;
    }
    return result;
}

} // namespace corvo
