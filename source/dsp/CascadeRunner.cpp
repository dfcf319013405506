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

void runBandCascades (const StereoCascadeList& cascades, double* left, double* right, int numSamples) noexcept
{
    for (int i = 0; i < cascades.count; ++i)
    {
        runCascade (*cascades.left[(size_t) i], left, numSamples);
        if (right != nullptr)
            runCascade (*cascades.right[(size_t) i], right, numSamples);
    }
}

} // namespace corvo
