#pragma once

#include "dsp/SimdPath.h"

#include <cstddef>

namespace corvo::phase
{

/** acc += a[j] x b[j] summed over j < count, for `count` pairs of spectra in the split layout of
    SpectrumMath.h (`bins` real parts, then the imaginary parts from `binStride` floats on): the
    multiply-adds of a frequency-domain delay line against a kernel's partitions.

    Up to four products are summed per pass over the bins, so the accumulator is read and written
    once per four partitions instead of once per partition. The baseline path adds them in the order
    of j with one rounding per operation, as a loop of SpectrumMath's multiplyAccumulate does; the
    AVX2 path fuses multiply-adds, which agrees with it to single-precision rounding.

    Threading: plain functions without state; run on the audio thread (and the worker, for a rebuild
    in tests). */
using ProductSum = void (*) (const float* const* a, const float* const* b, int count, float* acc, int bins,
                             size_t binStride) noexcept;

/** The product sum of a path. */
ProductSum productSumFor (SimdPath path) noexcept;

/** y[i] = the sum of h[k] x[i + k] over k < n (a multiple of 8), for i < count: the natural-phase
    engine's direct head for `count` consecutive output samples. Each sum runs in eight independent
    partial sums (lane k mod 8) added together in lane order at the end, however many outputs are
    asked for at once. The baseline path rounds every product and addition; the AVX2 path fuses them,
    which agrees with it to double-precision rounding, and computes four outputs per pass over the
    taps. */
using DotProduct = void (*) (const double* h, const double* x, int n, double* y, int count) noexcept;

/** The dot product of a path. */
DotProduct dotProductFor (SimdPath path) noexcept;

/** The functions each instruction-set file defines. */
namespace spectrum
{
    void productSumBaseline (const float* const* a, const float* const* b, int count, float* acc, int bins,
                             size_t binStride) noexcept;
    void productSumAvx2 (const float* const* a, const float* const* b, int count, float* acc, int bins,
                         size_t binStride) noexcept;
    void dotProductBaseline (const double* h, const double* x, int n, double* y, int count) noexcept;
    void dotProductAvx2 (const double* h, const double* x, int n, double* y, int count) noexcept;
} // namespace spectrum

} // namespace corvo::phase
