#include "dsp/CascadeRunner.h"

#include "dsp/CascadeKernels.h"

#include <juce_core/juce_core.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvo
{

void runSections (design::BiquadSection* sections, int count, double* samples, int numSamples) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        auto& s = sections[i];
        const auto b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
        auto s1 = s.s1, s2 = s.s2;

        for (int n = 0; n < numSamples; ++n)
        {
            const auto x = samples[n];
            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            samples[n] = y;
        }

        s.s1 = s1;
        s.s2 = s2;
    }
}

void runCascade (design::SectionCascade& cascade, double* samples, int numSamples) noexcept
{
    runSections (cascade.sections.data(), cascade.count, samples, numSamples);
}

void StereoCascadeList::add (design::SectionCascade& leftCascade, design::SectionCascade& rightCascade) noexcept
{
    jassert (count < NB);
    if (count >= NB)
        return;

    left[(size_t) count] = &leftCascade;
    right[(size_t) count] = &rightCascade;
    ++count;
}

namespace
{
    /** Runs a left and a right section over their channels in one loop: the two recursions are
        independent, so the processor overlaps them instead of waiting on one at a time. */
    [[maybe_unused]] void runSectionPair (design::BiquadSection& l, design::BiquadSection& r, double* left,
                                          double* right, int numSamples) noexcept
    {
        auto ls1 = l.s1, ls2 = l.s2, rs1 = r.s1, rs2 = r.s2;

        for (int n = 0; n < numSamples; ++n)
        {
            const auto xl = left[n];
            const auto xr = right[n];
            const auto yl = l.b0 * xl + ls1;
            const auto yr = r.b0 * xr + rs1;
            ls1 = l.b1 * xl - l.a1 * yl + ls2;
            rs1 = r.b1 * xr - r.a1 * yr + rs2;
            ls2 = l.b2 * xl - l.a2 * yl;
            rs2 = r.b2 * xr - r.a2 * yr;
            left[n] = yl;
            right[n] = yr;
        }

        l.s1 = ls1;
        l.s2 = ls2;
        r.s1 = rs1;
        r.s2 = rs2;
    }

#if defined(__SSE2__)
    /** Runs `numPairs` consecutive section pairs over the block in one pass, in place: per sample, the
        left and right samples go through each pair in order.

        Each lane does the same double operations in the same order as processSample, so both channels
        come out bit for bit as a scalar run gives them. */
    template <int numPairs>
    void runPairPass (const SectionPair* pairs, double* left, double* right, int numSamples) noexcept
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
                const auto y = _mm_add_pd (_mm_mul_pd (b0[g], x), s1[g]);
                s1[g] = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1[g], x), _mm_mul_pd (a1[g], y)), s2[g]);
                s2[g] = _mm_sub_pd (_mm_mul_pd (b2[g], x), _mm_mul_pd (a2[g], y));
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

    /** Section pairs waiting for a pass; they run once maxPairsPerPass have gathered, or when the
        chain needs the samples they produce. */
    struct PendingPairs
    {
        SectionPair pairs[maxPairsPerPass] {};
        int count = 0;
        bool fused = false; ///< run the passes on the AVX2 path

        void add (design::BiquadSection& l, design::BiquadSection& r, double* left, double* right,
                  int numSamples) noexcept
        {
            pairs[count++] = { &l, &r };
            if (count == maxPairsPerPass)
                run (left, right, numSamples);
        }

        void run (double* left, double* right, int numSamples) noexcept
        {
            static_assert (maxPairsPerPass == 4, "one case per pass size");

            if (fused)
            {
                avx2Sections::runPairs (pairs, count, left, right, numSamples);
                count = 0;
                return;
            }

            switch (count)
            {
                case 1:
                    runPairPass<1> (pairs, left, right, numSamples);
                    break;
                case 2:
                    runPairPass<2> (pairs, left, right, numSamples);
                    break;
                case 3:
                    runPairPass<3> (pairs, left, right, numSamples);
                    break;
                case 4:
                    runPairPass<4> (pairs, left, right, numSamples);
                    break;
                default:
                    break;
            }

            count = 0;
        }
    };
#endif
} // namespace

void runBandCascades (const StereoCascadeList& cascades, double* left, double* right, int numSamples,
                      SimdPath path) noexcept
{
#if defined(__SSE2__)
    if (right != nullptr)
    {
        // The left and right chains are independent, so the sections of consecutive bands join the
        // same pass; a band whose channels differ in section count runs alone, after what precedes it.
        PendingPairs pending;
        pending.fused = path == SimdPath::avx2;

        for (int i = 0; i < cascades.count; ++i)
        {
            auto& l = *cascades.left[(size_t) i];
            auto& r = *cascades.right[(size_t) i];

            if (l.count != r.count)
            {
                pending.run (left, right, numSamples);
                runCascade (l, left, numSamples);
                runCascade (r, right, numSamples);
                continue;
            }

            for (int k = 0; k < l.count; ++k)
                pending.add (l.sections[(size_t) k], r.sections[(size_t) k], left, right, numSamples);
        }

        pending.run (left, right, numSamples);
        return;
    }
#endif

    for (int i = 0; i < cascades.count; ++i)
    {
        auto& l = *cascades.left[(size_t) i];
        auto& r = *cascades.right[(size_t) i];

        if (right == nullptr || l.count != r.count)
        {
            runCascade (l, left, numSamples);
            if (right != nullptr)
                runCascade (r, right, numSamples);
            continue;
        }

        for (int k = 0; k < l.count; ++k)
            runSectionPair (l.sections[(size_t) k], r.sections[(size_t) k], left, right, numSamples);
    }
}

} // namespace corvo
