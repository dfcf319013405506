/*
 * Runs the passive-style section per block. update advances the five linear knob smoothers by the
 * block length, reads the frequency choices, and redesigns designedSection when needed. process
 * then filters each channel in place with that design. designValid and engaged decide whether the
 * next update must redesign and whether it must clear the running states first. update must
 * therefore run before process within a block.
 */
#include "dsp/PassiveFilter.h"

#include "design/PassiveTables.h"
#include "dsp/BandSmoothing.h"
#include "dsp/CascadeRunner.h"
#include "dsp/FiniteParameter.h"

#include <cmath>

namespace corvo
{
namespace
{
    /** A smoothed knob that moved by more than this since the last design asks for a new one. */
    constexpr double knobRedesignStep = 1.0e-4;

    /** Knob defaults a corrupt parameter value reads as: every knob 0, the bandwidth 5. */
    constexpr float defaultKnob = 0.0f;
    constexpr float defaultBandwidth = 5.0f;
} // namespace

void PassiveFilter::prepare (double newSampleRate, const ParameterPointers& params) noexcept
{
    sampleRate = newSampleRate;
    const auto ramp = bandRampSamples (sampleRate);

    for (auto* s : { &lowBoost, &lowAtten, &highBoost, &bandwidth, &highAtten })
        s->reset (ramp);

    // The smoothers jump to the parameters' values, so the first design starts from them rather
    // than ramping from the defaults.
    setTargets (params);
    for (auto* s : { &lowBoost, &lowAtten, &highBoost, &bandwidth, &highAtten })
        s->setCurrentAndTargetValue (s->getTargetValue());

    clearStates();
    // Both flags are cleared, so the next update with the switch on clears the states and designs
    // afresh.
    designValid = false;
    engaged = false;
}

void PassiveFilter::reset() noexcept
{
    clearStates();
}

void PassiveFilter::clearForModeSwitch() noexcept
{
    engaged = false;
    // The states are not cleared here; because engaged is now false, the next update clears them
    // as it re-engages.
    designValid = false;
}

void PassiveFilter::setTargets (const ParameterPointers& params) noexcept
{
    lowBoost.setTargetValue (readFinite (params.plLowBoost, defaultKnob));
    lowAtten.setTargetValue (readFinite (params.plLowAtten, defaultKnob));
    highBoost.setTargetValue (readFinite (params.plHighBoost, defaultKnob));
    bandwidth.setTargetValue (readFinite (params.plHighQ, defaultBandwidth));
    highAtten.setTargetValue (readFinite (params.plHighAtten, defaultKnob));
}

design::PassiveSettings PassiveFilter::currentSettings (const ParameterPointers& params) const noexcept
{
    design::PassiveSettings s;
    s.lowBoost = lowBoost.getCurrentValue();
    s.lowAtten = lowAtten.getCurrentValue();
    s.highBoost = highBoost.getCurrentValue();
    s.bandwidth = bandwidth.getCurrentValue();
    s.highAtten = highAtten.getCurrentValue();
    s.lowFreq = readChoice (params.plLowFreq, design::PL_LOW_CHOICES);
    s.highFreq = readChoice (params.plHighFreq, design::PL_HIGH_CHOICES);
    s.attenSel = readChoice (params.plAttenSel, design::PL_ATTEN_CHOICES);
    return s;
}

bool PassiveFilter::differsFromDesign (const design::PassiveSettings& s) const noexcept
{
    // Knobs are compared with a tolerance: 0.5 against 0.50005 differs by 5e-5 and keeps the
    // design, while 0.5 against 0.5002 triggers a redesign.
    const auto moved = [] (double a, double b) { return std::abs (a - b) > knobRedesignStep; };

    return moved (s.lowBoost, lastDesign.lowBoost) || moved (s.lowAtten, lastDesign.lowAtten) ||
           moved (s.highBoost, lastDesign.highBoost) || moved (s.bandwidth, lastDesign.bandwidth) ||
           moved (s.highAtten, lastDesign.highAtten) || s.lowFreq != lastDesign.lowFreq ||
           s.highFreq != lastDesign.highFreq || s.attenSel != lastDesign.attenSel;
}

void PassiveFilter::update (const ParameterPointers& params, int numSamples) noexcept
{
    // While the switch is off, the smoothers neither take new targets nor advance. When it is
    // turned on again they ramp from where they stopped.
    if (! readSwitch (params.pultec))
    {
        engaged = false;
        return;
    }

    setTargets (params);
    // The whole block is skipped at once, so a design holds for the block with the knob values its
    // end would reach.
    for (auto* s : { &lowBoost, &lowAtten, &highBoost, &bandwidth, &highAtten })
        s->skip (numSamples);

    const bool engaging = ! engaged;
    // Turning on from off must not let stale filter memory into the first block.
    if (engaging)
        clearStates();

    const auto settings = currentSettings (params);
    if (engaging || ! designValid || differsFromDesign (settings))
    {
        design::designPassiveSection (settings, sampleRate, designedSection);
        lastDesign = settings;
        designValid = true;
    }

    engaged = true;
}

void PassiveFilter::process (double* samples, int channel, int numSamples) noexcept
{
    if (! engaged)
        return;

    auto& f = designedSection.channels[(size_t) channel];
    const auto boost = designedSection.boostAmount;
    const auto atten = designedSection.attenAmount;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto x = samples[n];
        // Both low-band lowpasses are fed the same input x in parallel. Their outputs are scaled
        // by the designed amounts and added to or taken from x before the serial high peak,
        // divider and high cut.
        auto y = x + boost * processSample (f.boostLowpass, x) - atten * processSample (f.attenLowpass, x);
        y = processSample (f.highPeak, y);
        y = processSample (f.divider, y);
        samples[n] = processSample (f.highCut, y);
    }
}

void PassiveFilter::clearStates() noexcept
{
    for (auto& f : designedSection.channels)
    {
        for (auto* s : { &f.boostLowpass, &f.attenLowpass, &f.highPeak, &f.divider, &f.highCut })
        {
            // Zeroing both state words of every section in every channel restarts the recursions
            // from silence.
            s->s1 = 0.0;
            s->s2 = 0.0;
        }
    }
}

} // namespace corvo
