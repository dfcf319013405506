// The half-band loops on the AVX2 path: eight floats (four stereo frames) or four doubles (two frames) to
// a vector. This file alone is compiled with AVX2 and FMA enabled (and without contraction into fused
// multiply-adds, which would change the roundings); it runs only where activeSimdPath() chose it.

#include "dsp/HalfBandKernelLoops.h"
#include "dsp/HalfBandKernels.h"

#include <immintrin.h>

namespace corvo::halfband
{
namespace
{
    struct Avx2Float
    {
        using T = float;
        using R = __m256;
        static constexpr int frames = 4;

        static R zero() noexcept { return _mm256_setzero_ps(); }
        static R broadcast (T x) noexcept { return _mm256_set1_ps (x); }
        static R load (const T* p) noexcept { return _mm256_loadu_ps (p); }
        static void store (R v, T* p) noexcept { _mm256_storeu_ps (p, v); }
        static R add (R a, R b) noexcept { return _mm256_add_ps (a, b); }
        static R mul (R a, R b) noexcept { return _mm256_mul_ps (a, b); }

        /** Frames e0 .. e3 and o0 .. o3 (a frame is two floats, one double's width) stored as
            e0 o0 e1 o1 e2 o2 e3 o3. */
        static void storeInterleaved (R even, R odd, T* p) noexcept
        {
            const auto e = _mm256_castps_pd (even), o = _mm256_castps_pd (odd);
            const auto low = _mm256_unpacklo_pd (e, o); // e0 o0 | e2 o2
            const auto high = _mm256_unpackhi_pd (e, o); // e1 o1 | e3 o3
            _mm256_storeu_pd (reinterpret_cast<double*> (p), _mm256_permute2f128_pd (low, high, 0x20));
            _mm256_storeu_pd (reinterpret_cast<double*> (p + 8), _mm256_permute2f128_pd (low, high, 0x31));
        }
    };

    struct Avx2Double
    {
        using T = double;
        using R = __m256d;
        static constexpr int frames = 2;

        static R zero() noexcept { return _mm256_setzero_pd(); }
        static R broadcast (T x) noexcept { return _mm256_set1_pd (x); }
        static R load (const T* p) noexcept { return _mm256_loadu_pd (p); }
        static void store (R v, T* p) noexcept { _mm256_storeu_pd (p, v); }
        static R add (R a, R b) noexcept { return _mm256_add_pd (a, b); }
        static R mul (R a, R b) noexcept { return _mm256_mul_pd (a, b); }

        /** Frames e0 e1 and o0 o1 (a frame is two doubles, half a vector) stored as e0 o0 e1 o1. */
        static void storeInterleaved (R even, R odd, T* p) noexcept
        {
            _mm256_storeu_pd (p, _mm256_permute2f128_pd (even, odd, 0x20));
            _mm256_storeu_pd (p + 4, _mm256_permute2f128_pd (even, odd, 0x31));
        }
    };

    const HalfBandKernels<float> floatKernels { upLoop<Avx2Float>, downLoop<Avx2Float> };
    const HalfBandKernels<double> doubleKernels { upLoop<Avx2Double>, downLoop<Avx2Double> };
} // namespace

const HalfBandKernels<float>& avx2Float() noexcept
{
    return floatKernels;
}

const HalfBandKernels<double>& avx2Double() noexcept
{
    return doubleKernels;
}

} // namespace corvo::halfband
