#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvo
{

/** True when none of `numSamples` samples is NaN or infinite.

    x * 0 is a signed zero for every finite x and NaN for NaN and the infinities, so a sum of those
    products is zero exactly when every sample is finite; with four lanes at a time the check costs
    a fraction of a nanosecond per sample, cheap enough to run on every block the host gets back.
*/
inline bool allFinite (const float* samples, int numSamples) noexcept
{
    float sum = 0.0f;
    int k = 0;

#if defined(__SSE2__)
    const auto zero = _mm_setzero_ps();
    auto lanes = _mm_setzero_ps();
    for (; k + 4 <= numSamples; k += 4)
        lanes = _mm_add_ps (lanes, _mm_mul_ps (_mm_loadu_ps (samples + k), zero));

    alignas (16) float parts[4];
    _mm_store_ps (parts, lanes);
    sum = (parts[0] + parts[1]) + (parts[2] + parts[3]);
#endif

    for (; k < numSamples; ++k)
        sum += samples[k] * 0.0f;

    return sum == 0.0f;
}

} // namespace corvo
