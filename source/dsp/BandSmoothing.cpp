/*
 * Holds four linear smoothed values per band. Frequency, gain and Q follow targets through
 * `setTargets` and `advance`, while `offsetFade` is driven separately by `startOffsetFade` and
 * `advanceOffsetFade`. `prepare` sets the ramp length for all four and must come first.
 * `isSilentAtRest` reads the gain and `offsetFade` together to tell that a fade-out has finished.
 */
#include "dsp/BandSmoothing.h"

#include <cmath>

namespace corvo
{

int bandRampSamples (double sampleRate) noexcept
{
    // Example: 48000 Hz gives floor (1440) = 1440 samples; a non-positive rate gives 0 rather than
    // a negative length.
    return sampleRate > 0.0 ? (int) std::floor (sampleRate * bandSmoothingSeconds) : 0;
}

void BandSmoothing::prepare (int rampSamples, float frequencyHz, float gainDb, float q) noexcept
{
    for (auto* s : { &frequency, &gain, &quality, &offsetFade })
        s->reset (rampSamples);

    frequency.setCurrentAndTargetValue (frequencyHz);
    gain.setCurrentAndTargetValue (gainDb);
    quality.setCurrentAndTargetValue (q);
    offsetFade.setCurrentAndTargetValue (0.0f);
}

void BandSmoothing::startAt (float frequencyHz, float gainDb, float q, bool fadeGainIn) noexcept
{
    frequency.setCurrentAndTargetValue (frequencyHz);
    quality.setCurrentAndTargetValue (q);

    // Setting the current value to 0 before the target makes the ramp start from 0 dB rather than
    // from wherever the gain last stood.
    if (fadeGainIn)
    {
        gain.setCurrentAndTargetValue (0.0f);
        gain.setTargetValue (gainDb);
    }
    else
    {
        gain.setCurrentAndTargetValue (gainDb);
    }
}

void BandSmoothing::setTargets (float frequencyHz, float gainDb, float q) noexcept
{
    frequency.setTargetValue (frequencyHz);
    gain.setTargetValue (gainDb);
    quality.setTargetValue (q);
}

bool BandSmoothing::isRamping() const noexcept
{
    return frequency.isSmoothing() || gain.isSmoothing() || quality.isSmoothing();
}

void BandSmoothing::advance (int numSamples) noexcept
{
    frequency.skip (numSamples);
    gain.skip (numSamples);
    quality.skip (numSamples);
}

void BandSmoothing::startOffsetFade (float fromDb) noexcept
{
    // Same two-step pattern: the fade starts from the offset the design carried, not from the
    // fade's old value.
    offsetFade.setCurrentAndTargetValue (fromDb);
    offsetFade.setTargetValue (0.0f);
}

void BandSmoothing::advanceOffsetFade (int numSamples) noexcept
{
    offsetFade.skip (numSamples);
}

bool BandSmoothing::isSilentAtRest() const noexcept
{
    // Both conditions are needed: a value passing near 0 mid-ramp is not at rest. A gain resting
    // at 0.005 dB counts as silent.
    const auto settled = [] (const Smoother& s)
    { return ! s.isSmoothing() && std::abs (s.getCurrentValue()) < restThresholdDb; };

    return settled (gain) && settled (offsetFade);
}

} // namespace corvo
