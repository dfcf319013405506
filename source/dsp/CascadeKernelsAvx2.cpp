// The Stereo section passes on the AVX2 path. This file alone is compiled with AVX2 and FMA enabled and
// runs only where activeSimdPath() chose AVX2; everything but the dispatched function sits in an unnamed
// namespace.

#include "dsp/CascadeKernels.h"

#include <immintrin.h>

namespace corvo
{
namespace
{
    /** One pass of `numPairs` pairs, left in the low lane and right in the high lane, as the baseline's
        runPairPass but with y = fma (b0, x, s1), s1 = fma (-a1, y, fma (b1, x, s2)) and
        s2 = fma (-a2, y, b2 x). */
    template <int numPairs>
    void runFused (const SectionPair* pairs, double* left, double* right, int numSamples) noexcept
    {
        __m128d b0[numPairs], b1[numPairs], b2[numPairs], a1[numPairs], a2[numPairs];
        __m128d s1[numPairs], s2[numPairs];

        for (int g = 0; g < numPairs; ++g)
        {
            const auto& l = *pairs[g].left;
            const auto& r = *pairs[g].right;
            b0[g] = _mm_set_pd (r.b0, l.b0);
            b1[g] = _mm_set_pd (r.b1, l.b1);
            b2[g] = _mm_set_pd (r.b2, l.b2);
            a1[g] = _mm_set_pd (r.a1, l.a1);
            a2[g] = _mm_set_pd (r.a2, l.a2);
            s1[g] = _mm_set_pd (r.s1, l.s1);
            s2[g] = _mm_set_pd (r.s2, l.s2);
        }

        for (int n = 0; n < numSamples; ++n)
        {
            auto x = _mm_loadh_pd (_mm_load_sd (left + n), right + n);

            for (int g = 0; g < numPairs; ++g)
            {
                const auto y = _mm_fmadd_pd (b0[g], x, s1[g]);
                s1[g] = _mm_fnmadd_pd (a1[g], y, _mm_fmadd_pd (b1[g], x, s2[g]));
                s2[g] = _mm_fnmadd_pd (a2[g], y, _mm_mul_pd (b2[g], x));
                x = y;
            }

            _mm_storel_pd (left + n, x);
            _mm_storeh_pd (right + n, x);
        }

        for (int g = 0; g < numPairs; ++g)
        {
            _mm_storel_pd (&pairs[g].left->s1, s1[g]);
            _mm_storeh_pd (&pairs[g].right->s1, s1[g]);
            _mm_storel_pd (&pairs[g].left->s2, s2[g]);
            _mm_storeh_pd (&pairs[g].right->s2, s2[g]);
        }
    }
} // namespace

void avx2Sections::runPairs (const SectionPair* pairs, int count, double* left, double* right, int numSamples) noexcept
{
    static_assert (maxPairsPerPass == 4, "one case per pass size");

    switch (count)
    {
        case 1:
            runFused<1> (pairs, left, right, numSamples);
            break;
        case 2:
            runFused<2> (pairs, left, right, numSamples);
            break;
        case 3:
            runFused<3> (pairs, left, right, numSamples);
            break;
        case 4:
            runFused<4> (pairs, left, right, numSamples);
            break;
        default:
            break;
    }
}

} // namespace corvo
