// The product sum (eight bins to a vector) and dot product (four doubles) on the AVX2 path,
// multiply-adds fused. This file alone is
// compiled with AVX2 and FMA enabled; it runs only where activeSimdPath() chose it.

#include "phase/SpectrumKernelLoops.h"
#include "phase/SpectrumKernels.h"

#include <immintrin.h>

namespace corvo::phase
{

void spectrum::productSumAvx2 (const float* const* a, const float* const* b, int count, float* acc, int bins,
                               size_t binStride) noexcept
{
    productSum (a, b, count, acc, bins, binStride);
}

void spectrum::dotProductAvx2 (const double* h, const double* x, int n, double* y, int count) noexcept
{
    // Four outputs per pass: each pair of tap vectors is loaded once for four of them, and every
    // output keeps the eight lanes (two vectors) and fused multiply-adds it has when computed alone,
    // so it is the same number either way.
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const auto* xi = x + i;
        auto lo0 = _mm256_setzero_pd(), hi0 = lo0, lo1 = lo0, hi1 = lo0, lo2 = lo0, hi2 = lo0, lo3 = lo0, hi3 = lo0;
        for (int k = 0; k < n; k += dotLanes)
        {
            const auto hLo = _mm256_loadu_pd (h + k), hHi = _mm256_loadu_pd (h + k + 4);
            lo0 = _mm256_fmadd_pd (hLo, _mm256_loadu_pd (xi + k), lo0);
            hi0 = _mm256_fmadd_pd (hHi, _mm256_loadu_pd (xi + k + 4), hi0);
            lo1 = _mm256_fmadd_pd (hLo, _mm256_loadu_pd (xi + k + 1), lo1);
            hi1 = _mm256_fmadd_pd (hHi, _mm256_loadu_pd (xi + k + 5), hi1);
            lo2 = _mm256_fmadd_pd (hLo, _mm256_loadu_pd (xi + k + 2), lo2);
            hi2 = _mm256_fmadd_pd (hHi, _mm256_loadu_pd (xi + k + 6), hi2);
            lo3 = _mm256_fmadd_pd (hLo, _mm256_loadu_pd (xi + k + 3), lo3);
            hi3 = _mm256_fmadd_pd (hHi, _mm256_loadu_pd (xi + k + 7), hi3);
        }
        // Unaligned stores: the Windows build compiles this file too, and its stack is not kept
        // 32-byte aligned (it never runs this path, but nothing here should depend on that).
        double lanes[4][dotLanes];
        _mm256_storeu_pd (lanes[0], lo0);
        _mm256_storeu_pd (lanes[0] + 4, hi0);
        _mm256_storeu_pd (lanes[1], lo1);
        _mm256_storeu_pd (lanes[1] + 4, hi1);
        _mm256_storeu_pd (lanes[2], lo2);
        _mm256_storeu_pd (lanes[2] + 4, hi2);
        _mm256_storeu_pd (lanes[3], lo3);
        _mm256_storeu_pd (lanes[3] + 4, hi3);
        for (int o = 0; o < 4; ++o)
            y[i + o] = sumOfLanes (lanes[o]);
    }
    dotProducts (h, x + i, n, y + i, count - i);
}

} // namespace corvo::phase
