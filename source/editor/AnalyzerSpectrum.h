#pragma once

#include "phase/RealFft.h"

#include <array>

namespace corvo
{

/** Turns a 4096-sample history into the 240 spectrum values in dB that the page draws.

    The history is windowed with a symmetric Hann window and transformed; the 240 points split
    20 Hz to 20 kHz into equal frequency ratios of 1000^(1/240). A point narrower than about two
    bins is interpolated linearly between the two bins around its geometric centre; a wider one takes
    the largest bin it spans. Magnitudes are divided by 1024 (the window's coherent gain of one half
    times half the transform size), so a full-scale sine centred on a bin reads 0 dB; values are
    clamped to [-80, 0] dB.

    Threading: message thread only (owns its work buffers).
*/
class AnalyzerSpectrum
{
public:
    static constexpr int historyLength = 4096;
    static constexpr int numPoints = 240;
    static constexpr float floorDb = -80.0f;

    using Spectrum = std::array<float, numPoints>;

    AnalyzerSpectrum();

    /** The spectrum of `ring` read from slot `start` on (the oldest sample), wrapping at the end,
        for a signal at `sampleRate` (0 or less is taken as 1 Hz so nothing divides by zero). */
    Spectrum computeSpectrum (const float* ring, int start, double sampleRate) noexcept;

    /** The lower edge in Hz of point j (j = 240 gives the upper edge of the last point). */
    static double pointEdgeHz (int j) noexcept;

private:
    phase::RealFft fft { historyLength };
    std::array<float, historyLength> analysisWindow {};
    // The transform's buffers come from the FFT library's aligned allocator.
    phase::AlignedFloats fftWork = phase::allocateFloats (historyLength);
    phase::AlignedFloats fftSpectrum = phase::allocateFloats (historyLength + 2);
    std::array<float, historyLength / 2 + 1> magnitudes {};
};

} // namespace corvo
