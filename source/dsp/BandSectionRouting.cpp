/*
 * Clears the caller's stereo list, then walks the bands in order. It skips bands with no sections
 * and, in natural phase, bands outside the mask. Mono and Mid/Side bands run in place at once,
 * while stereo bands are queued and run together at the end. Each band's routing is read from its
 * parameter every block.
 */
#include "dsp/BandSectionRouting.h"

namespace corvo
{

namespace
{
    enum Routing
    {
        stereo = 0,
        mid = 1,
        side = 2
    };

    void runMidOrSide (design::SectionCascade& cascade, double* left, double* right, int numSamples,
                       bool onMid) noexcept
    {
        for (int k = 0; k < numSamples; ++k)
        {
            // Example: L = 1, R = 0.5 gives m = 0.75, s = 0.25; with the cascade passing y = m
            // through, m + s and m - s rebuild 1 and 0.5 exactly.
            const auto m = (left[k] + right[k]) * 0.5;
            const auto s = (left[k] - right[k]) * 0.5;

            if (onMid)
            {
                const auto y = processSample (cascade, m);
                left[k] = y + s;
                right[k] = y - s;
            }
            else
            {
                const auto y = processSample (cascade, s);
                left[k] = m + y;
                right[k] = m - y;
            }
        }
    }
} // namespace

void runEqBandSections (BandFilterBank& bank, const ParameterPointers& params, double* const* work, int numChannels,
                        int numSamples, PhaseMode phaseMode, std::uint32_t iirBandMask,
                        StereoCascadeList& stereoBands) noexcept
{
    stereoBands.clear();

    for (int j = 0; j < NB; ++j)
    {
        if (bank.sectionCount (j) < 1)
            continue;

        if (phaseMode == PhaseMode::naturalPhase && (iirBandMask & (1u << j)) == 0)
            continue;

        const auto routing = readChoice (params.bands[(size_t) j].chan, 3);

        // On one channel, Stereo and Mid bands both run cascade 0 on channel 0.
        if (numChannels < 2)
        {
            if (routing != side)
                runCascade (bank.cascade (j, 0), work[0], numSamples);
        }
        else if (routing == stereo)
        {
            stereoBands.add (bank.cascade (j, 0), bank.cascade (j, 1));
        }
        else
        {
            runMidOrSide (bank.cascade (j, 0), work[0], work[1], numSamples, routing == mid);
        }
    }

    // With one channel nothing was queued, so the stereo run is skipped.
    if (numChannels >= 2)
        runBandCascades (stereoBands, work[0], work[1], numSamples);
}

} // namespace corvo
