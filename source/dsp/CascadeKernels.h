#pragma once

#include "design/Biquad.h"

namespace corvo
{

/** The left and right sections at one place in a Stereo chain; the runners keep them in the low and the
    high lane of one register. */
struct SectionPair
{
    design::BiquadSection* left;
    design::BiquadSection* right;
};

/** The most section pairs one pass over the block runs. One recursion waits on its multiplies and
    additions every sample; running several sections in the same pass keeps that many recursions in
    flight, and four pairs keep their states in registers. */
constexpr int maxPairsPerPass = 4;

/** The section runner on the AVX2 path (CascadeKernelsAvx2.cpp): the same passes with fused
    multiply-adds, which halve the recursion's wait per sample (y = b0 x + s1 and s1 = b1 x - a1 y + s2
    are one rounding each instead of two). The samples agree with the baseline's to rounding; call it
    only where activeSimdPath() is SimdPath::avx2.

    Threading: as runBandCascades. */
namespace avx2Sections
{
    /** Runs `count` (1 to maxPairsPerPass) consecutive section pairs over the block in one pass, in
        place, and stores their states back. */
    void runPairs (const SectionPair* pairs, int count, double* left, double* right, int numSamples) noexcept;
} // namespace avx2Sections

} // namespace corvo
