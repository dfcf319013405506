#pragma once

// The loops of SpectrumKernels.h, written once and compiled once per instruction set
// (SpectrumKernels.cpp, SpectrumKernelsAvx2.cpp), where the compiler vectorises them. Include it only
// there: everything here sits in an unnamed namespace, so that no function built for AVX2 can stand
// in for one built for the baseline at link time.

#include <cstddef>

namespace corvo::phase::spectrum
{
namespace
{
    /** acc += a x b: one product per pass. */
    inline void sumOne (const float* __restrict a, const float* __restrict b, float* __restrict acc, int bins,
                        size_t st) noexcept
    {
        const auto* __restrict ai = a + st;
        const auto* __restrict bi = b + st;
        auto* __restrict acci = acc + st;
        for (int k = 0; k < bins; ++k)
        {
            acc[k] += a[k] * b[k] - ai[k] * bi[k];
            acci[k] += a[k] * bi[k] + ai[k] * b[k];
        }
    }

    /** acc += a0 x b0 + a1 x b1 + a2 x b2 + a3 x b3, added in that order, in one pass. */
    inline void sumFour (const float* __restrict a0, const float* __restrict a1, const float* __restrict a2,
                         const float* __restrict a3, const float* __restrict b0, const float* __restrict b1,
                         const float* __restrict b2, const float* __restrict b3, float* __restrict acc, int bins,
                         size_t st) noexcept
    {
        auto* __restrict acci = acc + st;
        for (int k = 0; k < bins; ++k)
        {
            auto re = acc[k];
            auto im = acci[k];
            re += a0[k] * b0[k] - a0[k + st] * b0[k + st];
            im += a0[k] * b0[k + st] + a0[k + st] * b0[k];
            re += a1[k] * b1[k] - a1[k + st] * b1[k + st];
            im += a1[k] * b1[k + st] + a1[k + st] * b1[k];
            re += a2[k] * b2[k] - a2[k + st] * b2[k + st];
            im += a2[k] * b2[k + st] + a2[k + st] * b2[k];
            re += a3[k] * b3[k] - a3[k + st] * b3[k + st];
            im += a3[k] * b3[k + st] + a3[k + st] * b3[k];
            acc[k] = re;
            acci[k] = im;
        }
    }

    inline void productSum (const float* const* a, const float* const* b, int count, float* acc, int bins,
                            size_t st) noexcept
    {
        int j = 0;
        for (; j + 4 <= count; j += 4)
            sumFour (a[j], a[j + 1], a[j + 2], a[j + 3], b[j], b[j + 1], b[j + 2], b[j + 3], acc, bins, st);
        for (; j < count; ++j)
            sumOne (a[j], b[j], acc, bins, st);
    }

    constexpr int dotLanes = 8;

    /** The partial sums of one output added in lane order. */
    inline double sumOfLanes (const double* sums) noexcept
    {
        double sum = 0.0;
        for (int j = 0; j < dotLanes; ++j)
            sum += sums[j];
        return sum;
    }

    /** y[i] = the sum of h[k] x[i + k] over k < n, one output after another. */
    inline void dotProducts (const double* __restrict h, const double* __restrict x, int n, double* __restrict y,
                             int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            double sums[dotLanes] = {};
            for (int k = 0; k < n; k += dotLanes)
                for (int j = 0; j < dotLanes; ++j)
                    sums[j] += h[k + j] * x[i + k + j];
            y[i] = sumOfLanes (sums);
        }
    }
} // namespace
} // namespace corvo::phase::spectrum
