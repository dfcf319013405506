#include "dsp/CascadeRunner.h"

#include <juce_core/juce_core.h>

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
    void runSectionPair (design::BiquadSection& l, design::BiquadSection& r, double* left, double* right,
                         int numSamples) noexcept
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
} // namespace

void runBandCascades (const StereoCascadeList& cascades, double* left, double* right, int numSamples) noexcept
{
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
