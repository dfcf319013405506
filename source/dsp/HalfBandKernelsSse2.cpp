// The half-band loops on the baseline path: SSE2, four floats (two stereo frames) or two doubles (one
// frame) to a vector.

#include "dsp/HalfBandKernelLoops.h"
#include "dsp/HalfBandKernels.h"

#include <emmintrin.h>

namespace corvo::halfband
{
namespace
{
    // Four float lanes hold two stereo frames, so upLoop and downLoop advance four frames per pass
    // and leave any remainder to the scalar tail.
    struct Sse2Float
    {
        using T = float;
        using R = __m128;
        static constexpr int frames = 2;

        static R zero() noexcept { return _mm_setzero_ps(); }
        static R broadcast (T x) noexcept { return _mm_set1_ps (x); }
        static R load (const T* p) noexcept { return _mm_loadu_ps (p); }
        static void store (R v, T* p) noexcept { _mm_storeu_ps (p, v); }
        static R add (R a, R b) noexcept { return _mm_add_ps (a, b); }
        static R mul (R a, R b) noexcept { return _mm_mul_ps (a, b); }

        /** Frames e0 e1 and o0 o1 (a frame is two floats) stored as e0 o0 e1 o1. */
        static void storeInterleaved (R even, R odd, T* p) noexcept
        {
            // Each stereo pair of floats is treated as one double, so unpacking moves whole
            // frames: the low half gives e0 o0 and the high half gives e1 o1. This is the order
            // the up kernel's even and odd outputs need.
            const auto e = _mm_castps_pd (even), o = _mm_castps_pd (odd);
            _mm_storeu_pd (reinterpret_cast<double*> (p), _mm_unpacklo_pd (e, o));
            _mm_storeu_pd (reinterpret_cast<double*> (p + 4), _mm_unpackhi_pd (e, o));
        }
    };

    struct Sse2Double
    {
        using T = double;
        using R = __m128d;
        // One frame fills a vector, so a pass covers two frames and storing the even frame and
        // then the odd frame already interleaves them.
        static constexpr int frames = 1;

        static R zero() noexcept { return _mm_setzero_pd(); }
        static R broadcast (T x) noexcept { return _mm_set1_pd (x); }
        static R load (const T* p) noexcept { return _mm_loadu_pd (p); }
        static void store (R v, T* p) noexcept { _mm_storeu_pd (p, v); }
        static R add (R a, R b) noexcept { return _mm_add_pd (a, b); }
        static R mul (R a, R b) noexcept { return _mm_mul_pd (a, b); }

        static void storeInterleaved (R even, R odd, T* p) noexcept
        {
            _mm_storeu_pd (p, even);
            _mm_storeu_pd (p + 2, odd);
        }
    };

    // Both tables come from the shared loops; halfBandKernels reaches them through baselineFloat
    // and baselineDouble.
    const HalfBandKernels<float> floatKernels { upLoop<Sse2Float>, downLoop<Sse2Float> };
    const HalfBandKernels<double> doubleKernels { upLoop<Sse2Double>, downLoop<Sse2Double> };
} // namespace

const HalfBandKernels<float>& baselineFloat() noexcept
{
    return floatKernels;
}

const HalfBandKernels<double>& baselineDouble() noexcept
{
    return doubleKernels;
}

} // namespace corvo::halfband
