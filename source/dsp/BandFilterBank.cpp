#include "dsp/BandFilterBank.h"

#include "design/BandTypes.h"
#include "dsp/FiniteParameter.h"

#include <algorithm>

namespace corvo
{
namespace
{
    /** Defaults a corrupt parameter value reads as. */
    constexpr float defaultAmountPercent = 100.0f;
    constexpr float defaultGainDb = 0.0f;
    constexpr float defaultQ = 1.0f;

    /** The amount parameter is in percent; 200 % doubles every gain. */
    constexpr double percent = 100.0;
    constexpr double maxAmountFactor = 2.0;

    constexpr int channelModes = 3;

    /** A band's parameters as the smoothers and the design take them. */
    BandRequest readSettings (const EqBandParameters& p, int index) noexcept
    {
        BandRequest r;
        r.active = readSwitch (p.on);
        r.type = readChoice (p.type, design::BandType::count);
        r.slope = readChoice (p.slope, design::Slope::count);
        r.channelMode = readChoice (p.chan, channelModes);
        r.frequencyHz =
            std::max (readFinite (p.freq, defaultBandFrequencies[(size_t) index]), (float) design::minDesignFrequency);
        r.gainDb = readFinite (p.gain, defaultGainDb);
        r.q = std::max (readFinite (p.q, defaultQ), (float) design::minDesignQ);
        return r;
    }
} // namespace

void BandFilterBank::prepare (double newSampleRate, const ParameterPointers& params) noexcept
{
    sampleRate = newSampleRate;
    const auto ramp = bandRampSamples (sampleRate);

    for (int j = 0; j < NB; ++j)
        bands[(size_t) j].prepare (ramp, readSettings (params.bands[(size_t) j], j));

    amount.reset (ramp);
    amount.setCurrentAndTargetValue (readFinite (params.amount, defaultAmountPercent));
    settling = false;
}

void BandFilterBank::reset() noexcept
{
    for (auto& b : bands)
        b.reset();
}

void BandFilterBank::clearForModeSwitch() noexcept
{
    reset();
}

double BandFilterBank::amountFactor() const noexcept
{
    return std::clamp ((double) amount.getCurrentValue() / percent, 0.0, maxAmountFactor);
}

BandRequest BandFilterBank::readRequest (const ParameterPointers& params, const BandUpdateContext& context,
                                         int index) const noexcept
{
    auto r = readSettings (params.bands[(size_t) index], index);
    r.dynamicOffsetDb = context.dynGainDb[(size_t) index];

    if (context.phaseMode == PhaseMode::naturalPhase)
    {
        const bool inKernel = ((context.iirBandMask >> index) & 1u) != 0;
        const auto& b = bands[(size_t) index];

        // Until the worker publishes a kernel that agrees with the switch, the band stays as the
        // kernel in place expects it: designed as before, or silent if it never was.
        if (r.active != inKernel)
        {
            if (b.lastDesignedType() < 0)
            {
                r.active = false;
            }
            else
            {
                r.type = b.lastDesignedType();
                r.slope = b.lastDesignedSlope();
                r.active = b.wasActive();
            }
        }
    }

    return r;
}

void BandFilterBank::updateBandFilters (const ParameterPointers& params, const BandUpdateContext& context,
                                        int numSamples) noexcept
{
    amount.setTargetValue (readFinite (params.amount, defaultAmountPercent));

    BandBlock block;
    block.sampleRate = sampleRate;
    block.numSamples = numSamples;
    // Asked before the advance: the block in which the ramp lands must still redesign with the final
    // value.
    block.amountMoving = amount.isSmoothing();
    amount.skip (numSamples);
    block.amountFactor = amountFactor();

    settling = amount.isSmoothing();
    for (int j = 0; j < NB; ++j)
    {
        auto& b = bands[(size_t) j];
        b.update (readRequest (params, context, j), block);
        settling = settling || b.isSettling();
    }
}

} // namespace corvo
