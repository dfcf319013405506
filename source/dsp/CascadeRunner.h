#pragma once

#include "design/Biquad.h"
#include "dsp/SimdPath.h"
#include "parameters/ParameterCatalogue.h"

#include <array>

/** Running second-order sections over 64-bit audio.

    Every section runs in transposed direct form II: y = b0 x + s1; s1 = b1 x - a1 y + s2;
    s2 = b2 x - a2 y. The block runners take one section, or (for Stereo bands) a few consecutive
    sections, at a time over the whole block, which gives exactly the samples a sample-by-sample run
    through all sections gives, with the state kept in registers.

    Threading: no state of their own; they run on whichever thread owns the sections (the audio
    thread in the plug-in). Nothing here allocates.
*/
namespace corvo
{

/** One sample through one section; updates the section's state. */
inline double processSample (design::BiquadSection& s, double x) noexcept
{
    const auto y = s.b0 * x + s.s1;
    s.s1 = s.b1 * x - s.a1 * y + s.s2;
    s.s2 = s.b2 * x - s.a2 * y;
    return y;
}

/** One sample through the first `cascade.count` sections in order; for the per-sample Mid and Side
    runs, where the signal is formed and split again around the band. */
inline double processSample (design::SectionCascade& cascade, double x) noexcept
{
    for (int i = 0; i < cascade.count; ++i)
        x = processSample (cascade.sections[(size_t) i], x);
    return x;
}

/** Runs `count` sections in order, each over the whole block, in place. */
void runSections (design::BiquadSection* sections, int count, double* samples, int numSamples) noexcept;

/** Runs the first `cascade.count` sections of a cascade over a block, in place. */
void runCascade (design::SectionCascade& cascade, double* samples, int numSamples) noexcept;

/** The cascades of the Stereo bands collected for one block: each band adds its left (channel 0) and
    right (channel 1) cascade, in band order. Holds pointers only; refilled every block. */
struct StereoCascadeList
{
    std::array<design::SectionCascade*, NB> left {};
    std::array<design::SectionCascade*, NB> right {};
    int count = 0;

    void clear() noexcept { count = 0; }

    /** Appends one band's pair; a list holds at most one pair per band. */
    void add (design::SectionCascade& leftCascade, design::SectionCascade& rightCascade) noexcept;
};

/** Runs the listed cascades in list order, the left ones on `left` and the right ones on `right`,
    each over the whole block. `right` may be null when only one channel is processed.

    On x86-64 the left and right sections at the same place run together in the two lanes of an SSE2
    register, up to four such pairs per pass over the block, across band boundaries; on the baseline
    path the samples and states are bit for bit those of processSample, on the AVX2 path (fused
    multiply-adds, CascadeKernels.h) equal to rounding. A band whose channels differ in section count
    runs on each channel alone. `path` is normally the one chosen for the machine. */
void runBandCascades (const StereoCascadeList& cascades, double* left, double* right, int numSamples,
                      SimdPath path = activeSimdPath()) noexcept;

} // namespace corvo
