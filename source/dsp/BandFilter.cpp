#include "dsp/BandFilter.h"

#include "design/BandDesign.h"
#include "design/BandTypes.h"

#include <algorithm>
#include <cmath>

namespace corvo
{

double bandDesignGainDb (double staticGainDb, double offsetDb) noexcept
{
    const auto held = std::clamp (staticGainDb, -maxStaticGainDb, maxStaticGainDb);
    return std::clamp (held + offsetDb, -maxDynamicGainDb, maxDynamicGainDb);
}

void BandFilter::prepare (int rampSamples, const BandRequest& settings) noexcept
{
    smoothers.prepare (rampSamples, settings.frequencyHz, settings.gainDb, settings.q);
    clearStates (0);
    count = 0;
    for (auto& c : cascades)
        c.count = 0;
    lastType = -1;
    lastSlope = 0;
    lastChannel = -1;
    lastOffsetDb = 0.0f;
    previouslyActive = false;
    firstUpdateSincePrepare = true;
}

void BandFilter::reset() noexcept
{
    clearStates (0);
}

void BandFilter::update (const BandRequest& request, const BandBlock& block) noexcept
{
    // Another routing feeds the sections a different signal (Mid instead of Side, say): the old
    // states belong to the old signal and would ring into the new one.
    if (lastChannel >= 0 && request.channelMode != lastChannel)
        clearStates (0);
    lastChannel = request.channelMode;

    // A band switched off lets go of its dynamic offset over the same 30 ms as its gain, so it
    // fades out from where it was rather than from its static gain.
    if (previouslyActive && ! request.active && count > 0)
        smoothers.startOffsetFade (lastOffsetDb);

    if (request.active)
        updateActive (request, block);
    else
        updateInactive (request, block);

    previouslyActive = request.active;
    firstUpdateSincePrepare = false;
}

void BandFilter::updateActive (const BandRequest& request, const BandBlock& block) noexcept
{
    const bool switchedOn = count == 0;

    if (switchedOn)
    {
        smoothers.startAt (request.frequencyHz, request.gainDb, request.q,
                           design::hasGain (request.type) && ! firstUpdateSincePrepare);
        clearStates (0);
    }
    else
    {
        smoothers.setTargets (request.frequencyHz, request.gainDb, request.q);
    }

    const bool needsDesign = switchedOn || request.type != lastType || request.slope != lastSlope ||
                             smoothers.isRamping() || block.amountMoving ||
                             offsetCallsForRedesign (request.dynamicOffsetDb);
    if (! needsDesign)
        return;

    smoothers.advance (block.numSamples);
    redesign (request.type, request.slope, request.dynamicOffsetDb, block);
}

void BandFilter::updateInactive (const BandRequest& request, const BandBlock& block) noexcept
{
    if (count == 0)
        return;

    if (design::hasGain (lastType) && ! smoothers.isSilentAtRest())
    {
        smoothers.setTargets (request.frequencyHz, 0.0f, request.q);
        smoothers.advance (block.numSamples);
        smoothers.advanceOffsetFade (block.numSamples);
        redesign (lastType, lastSlope, smoothers.fadingOffsetDb(), block);
        return;
    }

    // Cuts, notches and the other shapes without a gain leave at once, as does a faded-out band.
    count = 0;
    for (auto& c : cascades)
        c.count = 0;
    lastOffsetDb = 0.0f;
}

bool BandFilter::offsetCallsForRedesign (float offsetDb) const noexcept
{
    return std::abs (offsetDb - lastOffsetDb) > offsetRedesignStepDb || (offsetDb == 0.0f && lastOffsetDb != 0.0f);
}

double BandFilter::staticGainDb (int type, const BandBlock& block) const noexcept
{
    const double g = smoothers.gainDb();
    return design::hasGain (type) ? g * block.amountFactor : g;
}

void BandFilter::redesign (int type, int slope, float offsetDb, const BandBlock& block) noexcept
{
    const auto frequency = design::clampDesignFrequency (smoothers.frequencyHz(), block.sampleRate);
    const auto gain = bandDesignGainDb (staticGainDb (type, block), offsetDb);
    const auto q = std::max ((double) smoothers.q(), design::minDesignQ);

    design::SectionCascade scratch;
    const auto designed = design::designBand (scratch, frequency, gain, q, type, slope, block.sampleRate);

    for (auto& c : cascades)
    {
        for (int i = 0; i < designed; ++i)
            design::copyCoefficients (scratch.sections[(size_t) i], c.sections[(size_t) i]);
    }

    // Sections that were not running until now start from silence.
    if (designed > count)
        clearStates (count);

    count = designed;
    for (auto& c : cascades)
        c.count = designed;
    lastOffsetDb = offsetDb;
    lastType = type;
    lastSlope = slope;
}

void BandFilter::clearStates (int fromSection) noexcept
{
    for (auto& c : cascades)
    {
        for (int i = fromSection; i < design::maxCascadeSections; ++i)
        {
            c.sections[(size_t) i].s1 = 0.0;
            c.sections[(size_t) i].s2 = 0.0;
        }
    }
}

} // namespace corvo
