/*
 * Runs a per-channel section cascade whose coefficients follow a linearly smoothed tilt value.
 * prepare sets the ramp length and designs at once. update runs once per block before process: it
 * advances the smoother, redesigns while the value moves and switches the filter on or off.
 * process then runs the stored cascade for one channel. Both channels share one design but keep
 * their own section states.
 */
#include "dsp/TiltFilter.h"

#include "design/GlobalTilt.h"
#include "dsp/BandSmoothing.h"
#include "dsp/CascadeRunner.h"
#include "dsp/FiniteParameter.h"

#include <cmath>

namespace corvo
{
namespace
{
    constexpr float defaultTiltDb = 0.0f;
}

void TiltFilter::prepare (double newSampleRate, const ParameterPointers& params) noexcept
{
    sampleRate = newSampleRate;
    tilt.reset (bandRampSamples (sampleRate));
    tilt.setCurrentAndTargetValue (readFinite (params.tilt, defaultTiltDb));

    clearStates();
    designed = false;
    active = std::abs (tilt.getCurrentValue()) >= restThresholdDb;
    if (active)
        redesign();
}

void TiltFilter::reset() noexcept
{
    clearStates();
}

void TiltFilter::update (const ParameterPointers& params, int numSamples) noexcept
{
    tilt.setTargetValue (readFinite (params.tilt, defaultTiltDb));

    const bool ramping = tilt.isSmoothing();
    // Including active keeps a running filter on at this point; it turns off only in the check
    // below, once the ramp has finished.
    const bool wanted = active || ramping || std::abs (tilt.getCurrentValue()) >= restThresholdDb ||
                        std::abs (tilt.getTargetValue()) >= restThresholdDb;

    if (wanted && ! active)
        clearStates();
    active = wanted;

    if (ramping || ! designed)
    {
        // The smoother is moved to the block's end first, so the new design matches the value at
        // the close of the block.
        tilt.skip (numSamples);
        redesign();
    }

    if (! tilt.isSmoothing() && std::abs (tilt.getCurrentValue()) < restThresholdDb)
    {
        if (active)
            clearStates();
        active = false;
    }
}

void TiltFilter::process (double* samples, int channel, int numSamples) noexcept
{
    if (active)
        runCascade (channels[(size_t) channel], samples, numSamples);
}

void TiltFilter::redesign() noexcept
{
    design::SectionCascade scratch;
    const auto count = design::designGlobalTilt (scratch, tilt.getCurrentValue(), sampleRate);

    for (auto& c : channels)
    {
        for (int i = 0; i < count; ++i)
            design::copyCoefficients (scratch.sections[(size_t) i], c.sections[(size_t) i]);
        c.count = count;
    }

    designed = true;
}

void TiltFilter::clearStates() noexcept
{
    for (auto& c : channels)
    {
        for (auto& s : c.sections)
        {
            s.s1 = 0.0;
            s.s2 = 0.0;
        }
    }
}

} // namespace corvo
