#pragma once

#include "design/PassiveSection.h"
#include "parameters/ParameterPointers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace corvo
{

/** The passive-style section's filters on the audio thread: five smoothed knobs, the designed
    section and its running states, engaged while `pultec` is on.

    The section is redesigned only when a smoothed knob has moved by more than 1e-4 since the last
    design or a frequency choice changed, and on the first block after it engages, which starts it
    from cleared states. The amplifier's make-up gain is not part of it.

    Threading: prepare on the host thread while no audio runs; everything else on the audio thread.
    Nothing here allocates.
*/
class PassiveFilter
{
public:
    /** Ramp length from the sample rate; the knob smoothers jump to their parameters; states, design
        key and engaged flag are cleared. */
    void prepare (double sampleRate, const ParameterPointers& params) noexcept;

    /** Clears the filters' states; the design is kept. */
    void reset() noexcept;

    /** A phase-mode change disengages the section and forgets its design, so the next update designs
        it afresh and re-engages it from cleared states. */
    void clearForModeSwitch() noexcept;

    /** One block's update: follows the knobs while `pultec` is on and redesigns when they moved. */
    void update (const ParameterPointers& params, int numSamples) noexcept;

    /** Runs the section over one channel's block, in place: low band, high peak, divider, high cut.
        Does nothing while the section is not engaged. */
    void process (double* samples, int channel, int numSamples) noexcept;

    bool isEngaged() const noexcept { return engaged; }

    /** The running design (amounts and both channels' filters). */
    const design::PassiveSection& section() const noexcept { return designedSection; }

    /** The settings of the running design. */
    const design::PassiveSettings& designedSettings() const noexcept { return lastDesign; }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void setTargets (const ParameterPointers& params) noexcept;
    design::PassiveSettings currentSettings (const ParameterPointers& params) const noexcept;
    bool differsFromDesign (const design::PassiveSettings& s) const noexcept;
    void clearStates() noexcept;

    Smoother lowBoost, lowAtten, highBoost, bandwidth, highAtten;
    design::PassiveSection designedSection {};
    design::PassiveSettings lastDesign {};
    double sampleRate = 44100.0;
    bool designValid = false;
    bool engaged = false;
};

} // namespace corvo
