#pragma once

#include "design/Biquad.h"
#include "parameters/ParameterPointers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace corvo
{

/** The global tilt: a low shelf and a high shelf around 650 Hz per channel, following the smoothed
    `tilt` control.

    The filter switches itself on as soon as the control leaves 0 dB (from cleared states) and off
    once the smoothed value rests within 0.01 dB of 0; it is redesigned only while the control moves.

    Threading: prepare on the host thread while no audio runs; everything else on the audio thread.
    Nothing here allocates.
*/
class TiltFilter
{
public:
    /** Ramp length from the sample rate; the smoother jumps to `tilt`; states are cleared, and the
        sections are designed when the tilt is active. */
    void prepare (double sampleRate, const ParameterPointers& params) noexcept;

    /** Clears both channels' section states; the design is kept. */
    void reset() noexcept;

    /** A phase-mode change clears the states; the filter runs on from silence. */
    void clearForModeSwitch() noexcept { reset(); }

    /** One block's update of the smoother, the active flag and the design. */
    void update (const ParameterPointers& params, int numSamples) noexcept;

    /** Runs channel 0's or channel 1's sections over a block, in place; does nothing while inactive. */
    void process (double* samples, int channel, int numSamples) noexcept;

    bool isActive() const noexcept { return active; }

    /** The smoothed tilt the sections are designed for (dB). */
    float smoothedTiltDb() const noexcept { return tilt.getCurrentValue(); }

    /** The sections of a channel (count 2 once designed). */
    const design::SectionCascade& cascade (int channel) const noexcept { return channels[(size_t) channel]; }

private:
    void redesign() noexcept;
    void clearStates() noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> tilt;
    std::array<design::SectionCascade, 2> channels {};
    double sampleRate = 44100.0;
    bool active = false;
    bool designed = false;
};

} // namespace corvo
