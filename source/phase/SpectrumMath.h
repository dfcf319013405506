#pragma once

#include <cstddef>

namespace corvo::phase
{

/** Spectra inside the engines are kept split: the real parts of all bins, then (from `binStride`
    floats on) the imaginary parts, so the multiply-accumulate below runs in plain vector lanes.
    The FFT reads and writes them interleaved (re, im, re, im, ...); these helpers convert. */
inline void splitSpectrum (const float* __restrict interleaved, float* __restrict split, int bins,
                           size_t binStride) noexcept
{
    auto* im = split + binStride;
    for (int k = 0; k < bins; ++k)
    {
        split[k] = interleaved[2 * k];
        im[k] = interleaved[2 * k + 1];
    }
}

inline void interleaveSpectrum (const float* __restrict split, float* __restrict interleaved, int bins,
                                size_t binStride) noexcept
{
    const auto* im = split + binStride;
    for (int k = 0; k < bins; ++k)
    {
        interleaved[2 * k] = split[k];
        interleaved[2 * k + 1] = im[k];
    }
}

/** acc += a x b over `bins` complex values in the split layout: the inner loop of every
    frequency-domain convolution here. */
inline void multiplyAccumulate (const float* __restrict a, const float* __restrict b, float* __restrict acc, int bins,
                                size_t binStride) noexcept
{
    const auto* ai = a + binStride;
    const auto* bi = b + binStride;
    auto* acci = acc + binStride;
    for (int k = 0; k < bins; ++k)
    {
        acc[k] += a[k] * b[k] - ai[k] * bi[k];
        acci[k] += a[k] * bi[k] + ai[k] * b[k];
    }
}

} // namespace corvo::phase
