/*
 * Builds a correction cascade for each EQ band whose response is the band designed at static gain
 * plus dynamic offset, divided by the band at static gain, and runs it on the mid and side
 * signals. DynamicDeltas::updateDynamicDeltas reads each band's parameters and the offset
 * DynamicBands published, fills a DeltaRequest and passes it to that band's DynamicDelta::update.
 * update rebuilds through build and buildDeltaCascade only when an input moved past its tolerance.
 * process then applies every delta that has sections, routed by the channel mode stored at its
 * last successful build.
 */
#include "dsp/DynamicDelta.h"

#include "design/BandDesign.h"
#include "design/PhiForm.h"
#include "dsp/BandFilter.h"
#include "dsp/CascadeRunner.h"
#include "dsp/DynamicBands.h"
#include "dsp/FiniteParameter.h"

#include <algorithm>
#include <cmath>

namespace corvo
{
namespace
{
    /** Rebuild tolerances. */
    constexpr float gainToleranceDb = 0.01f;
    // Frequency and Q tolerances are absolute: moving from 1000.0 to 1000.0005 Hz keeps the old
    // delta, while 1000.002 Hz rebuilds it.
    constexpr double frequencyTolerance = 0.001;
    constexpr double qTolerance = 1e-4;

    constexpr float defaultAmountPercent = 100.0f;
    constexpr float maxAmountFactor = 2.0f;
    constexpr int channelModes = 3;

    // Zeroes the two state values of every section in the array; count and coefficients are left
    // as they are.
    void clearStates (design::SectionCascade& cascade) noexcept
    {
        for (auto& s : cascade.sections)
            s.s1 = s.s2 = 0.0;
    }
} // namespace

bool buildDeltaCascade (const design::SectionCascade& target, int targetCount, const design::SectionCascade& base,
                        int baseCount, design::SectionCascade& out) noexcept
{
    // Example: 3 target sections plus 2 base sections gives 5; a sum above
    // design::maxCascadeSections is refused before anything is written.
    if (targetCount < 0 || baseCount < 0 || targetCount + baseCount > design::maxCascadeSections)
        return false;

    // The cascade is assembled in a local so that every failure path below returns with out
    // unchanged.
    design::SectionCascade result;
    for (int i = 0; i < targetCount; ++i)
        design::copyCoefficients (target.sections[(size_t) i], result.sections[(size_t) i]);

    for (int i = 0; i < baseCount; ++i)
    {
        // Base sections are inverted last-first: for base s0, s1 the result is the target
        // sections, then inv(s1), then inv(s0).
        const auto& s = base.sections[(size_t) (baseCount - 1 - i)];
        if (s.b0 == 0.0)
            return false;
        design::copyCoefficients (design::inverseSection (s), result.sections[(size_t) (targetCount + i)]);
    }

    const auto total = targetCount + baseCount;
    // Every section is tested, the copied target sections included, so an unstable designed band
    // is refused too.
    for (int i = 0; i < total; ++i)
        if (! design::passesStabilityTest (result.sections[(size_t) i]))
            return false;

    for (int i = 0; i < total; ++i)
        design::copyCoefficients (result.sections[(size_t) i], out.sections[(size_t) i]);
    out.count = total;
    return true;
}

//==============================================================================
void DynamicDelta::clear() noexcept
{
    // A count of 0 makes needsRebuild return true and makes process run no sections.
    count = 0;
    for (auto& c : cascades)
    {
        c.count = 0;
        clearStates (c);
    }
}

void DynamicDelta::reset() noexcept
{
    for (auto& c : cascades)
        clearStates (c);
}

bool DynamicDelta::needsRebuild (const DeltaRequest& r) const noexcept
{
    // Example: with a delta built at a 3.000 dB offset, a request of 3.008 dB keeps it while 3.02
    // dB rebuilds; an empty delta always rebuilds.
    return count == 0 || std::abs (r.offsetDb - built.offsetDb) > gainToleranceDb ||
           std::abs (r.staticGainDb - built.staticGainDb) > gainToleranceDb ||
           std::abs (r.frequencyHz - built.frequencyHz) > frequencyTolerance || std::abs (r.q - built.q) > qTolerance ||
           r.type != built.type || r.slope != built.slope || r.channelMode != built.channelMode;
}

bool DynamicDelta::build (const DeltaRequest& r, double sampleRate, design::SectionCascade& out) const noexcept
{
    design::SectionCascade target;

    // Flat Tilt's response in dB is proportional to its gain, so the change is the band at the
    // offset alone.
    if (r.type == design::BandType::flatTilt)
    {
        const auto n = design::designBand (target, r.frequencyHz, r.offsetDb, r.q, r.type, r.slope, sampleRate);
        design::SectionCascade none;
        // An empty base of 0 sections makes the delta just this band design.
        return buildDeltaCascade (target, n, none, 0, out);
    }

    design::SectionCascade base;
    const auto targetGain = bandDesignGainDb (r.staticGainDb, r.offsetDb);
    // n and m are the section counts designBand reports; both designs share frequency, Q, type and
    // slope and differ only in gain.
    const auto n = design::designBand (target, r.frequencyHz, targetGain, r.q, r.type, r.slope, sampleRate);
    const auto m = design::designBand (base, r.frequencyHz, r.staticGainDb, r.q, r.type, r.slope, sampleRate);
    return buildDeltaCascade (target, n, base, m, out);
}

void DynamicDelta::update (const DeltaRequest& request, double sampleRate) noexcept
{
    // An exact zero means removal: updateDynamicDeltas sends it for static bands and for bands
    // whose offset lives in their IIR sections.
    if (request.offsetDb == 0.0f)
    {
        if (count > 0)
            clear();
        return;
    }

    if (! needsRebuild (request))
        return;

    design::SectionCascade designed;
    if (! build (request, sampleRate, designed))
        return; // the previous delta stays in place

    // A new shape or routing: the old states belong to another filter or another signal.
    const bool restart = count == 0 || designed.count != count || request.type != built.type ||
                         request.slope != built.slope || request.channelMode != built.channelMode;

    for (auto& c : cascades)
    {
        // Both cascades get identical coefficients; their states are kept when only gain,
        // frequency or Q moved.
        for (int i = 0; i < designed.count; ++i)
            design::copyCoefficients (designed.sections[(size_t) i], c.sections[(size_t) i]);
        c.count = designed.count;
        if (restart)
            clearStates (c);
    }

    count = designed.count;
    built = request;
    // process routes by the mode of the last successful build, so a failed build keeps the
    // previous routing along with the previous sections.
    builtChannelMode = request.channelMode;
}

void DynamicDelta::process (int cascadeIndex, double* samples, int numSamples) noexcept
{
    // cascadeIndex must be 0 or 1, and count sections run from the start of that cascade.
    runSections (cascades[(size_t) cascadeIndex].sections.data(), count, samples, numSamples);
}

//==============================================================================
void DynamicDeltas::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    clear();
}

void DynamicDeltas::clear() noexcept
{
    for (auto& d : deltas)
        d.clear();
}

void DynamicDeltas::reset() noexcept
{
    for (auto& d : deltas)
        d.reset();
}

bool DynamicDeltas::anyActive() const noexcept
{
    return std::any_of (deltas.begin(), deltas.end(), [] (const DynamicDelta& d) { return d.sectionCount() > 0; });
}

void DynamicDeltas::updateDynamicDeltas (const ParameterPointers& params, const DynamicBands& dynamics,
                                         PhaseMode phaseMode, std::uint32_t iirBandMask) noexcept
{
    // The global amount as it stands (unsmoothed): the kernel is designed from the same value.
    const auto amount = std::clamp (readFinite (params.amount, defaultAmountPercent) / 100.0f, 0.0f, maxAmountFactor);

    // The amount computed above: 150 % gives 1.5, 300 % is held to 2.0, and a non-finite amount
    // reads as 100 % and gives 1.0.
    for (int j = 0; j < NB; ++j)
    {
        const auto& band = params.bands[(size_t) j];

        // Natural phase: a band in the IIR set has its offset designed into its own sections.
        const bool offsetInSections = phaseMode == PhaseMode::naturalPhase && ((iirBandMask >> j) & 1u) != 0;

        DeltaRequest r;
        // Bit j of iirBandMask marks band j: with a mask of 0b100 in natural phase, band 2 gets
        // offset 0 here and so loses any delta.
        r.offsetDb = isDynamicBand (band) && ! offsetInSections ? dynamics.gainDb (j) : 0.0f;
        // A zero request leaves the other fields at their defaults, because update removes the
        // delta before it reads them.
        if (r.offsetDb == 0.0f)
        {
            deltas[(size_t) j].update (r, sampleRate);
            continue;
        }

        // Example: a gain of 20 dB at amount 2 is 40 dB, held to maxStaticGainDb.
        r.staticGainDb =
            std::clamp (readFinite (band.gain, 0.0f) * amount, (float) -maxStaticGainDb, (float) maxStaticGainDb);
        r.frequencyHz =
            design::clampDesignFrequency (readFinite (band.freq, defaultBandFrequencies[(size_t) j]), sampleRate);
        // Frequency is clamped against the current sample rate and Q raised to at least
        // design::minDesignQ before either reaches the tolerance check.
        r.q = std::max ((double) readFinite (band.q, 1.0f), design::minDesignQ);
        r.type = readChoice (band.type, design::BandType::count);
        r.slope = readChoice (band.slope, design::Slope::count);
        r.channelMode = readChoice (band.chan, channelModes);
        deltas[(size_t) j].update (r, sampleRate);
    }
}

void DynamicDeltas::process (double* const* midSide, int numChannels, int numSamples) noexcept
{
    for (auto& d : deltas)
    {
        if (d.sectionCount() == 0)
            continue;

        // Routing follows the mode stored at build time, not this block's parameter.
        switch (d.channelMode())
        {
            case 1: // Mid
                d.process (0, midSide[0], numSamples);
                break;
            case 2: // Side: there is no side signal in a mono input
                if (numChannels > 1)
                    d.process (0, midSide[1], numSamples);
                break;
            // Any mode other than 1 or 2 acts as Stereo; with one channel only cascade 0 runs, on
            // that channel.
            default: // Stereo: mid and side alike
                d.process (0, midSide[0], numSamples);
                if (numChannels > 1)
                    d.process (1, midSide[1], numSamples);
                break;
        }
    }
}

} // namespace corvo
