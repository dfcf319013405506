#pragma once

#include <cstddef>

namespace corvo::phase
{

/** acc += a x b over `bins` complex values stored interleaved (re, im): the inner loop of every
    frequency-domain convolution here. Split into real and imaginary sums so the compiler can keep
    the loop in vector registers. */
inline void multiplyAccumulate (const float* __restrict a, const float* __restrict b, float* __restrict acc,
                                int bins) noexcept
{
    for (int k = 0; k < 2 * bins; k += 2)
    {
        const auto ar = a[k], ai = a[k + 1], br = b[k], bi = b[k + 1];
        acc[k] += ar * br - ai * bi;
        acc[k + 1] += ar * bi + ai * br;
    }
}

} // namespace corvo::phase
