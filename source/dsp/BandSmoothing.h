#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvo
{

/** Length of every band ramp: frequency, gain, Q, the global amount and a fading dynamic offset. */
constexpr double bandSmoothingSeconds = 0.03;

/** Samples in one band ramp at a sample rate: floor (0.03 fs). */
int bandRampSamples (double sampleRate) noexcept;

/** A gain (or an offset) closer to 0 dB than this counts as silent for a fade-out. */
constexpr float restThresholdDb = 0.01f;

/** The smoothed frequency, gain and Q of one band, and the dynamic offset a fading band lets go of.

    Linear ramps of the framework's smoothed value, advanced by whole blocks: a new target starts a
    30 ms ramp from wherever the value is, so a control moved mid-ramp never jumps.

    Threading: prepare on the host thread while no audio runs; everything else on the audio thread.
*/
class BandSmoothing
{
public:
    /** Sets the ramp length and jumps every value to the given one (the offset to 0). */
    void prepare (int rampSamples, float frequencyHz, float gainDb, float q) noexcept;

    /** A band just switched on: frequency and Q take their values at once; the gain either does too
        or, with `fadeGainIn`, starts at 0 dB and ramps to its value. */
    void startAt (float frequencyHz, float gainDb, float q, bool fadeGainIn) noexcept;

    /** New targets for a running band; a changed target starts a new ramp from the current value. */
    void setTargets (float frequencyHz, float gainDb, float q) noexcept;

    /** True while the frequency, gain or Q is still moving. */
    bool isRamping() const noexcept;

    /** Moves frequency, gain and Q on by a block. */
    void advance (int numSamples) noexcept;

    /** Starts the dynamic offset's own 30 ms fade from `fromDb` to 0 dB, for a band switched off. */
    void startOffsetFade (float fromDb) noexcept;

    /** Moves the fading offset on by a block. */
    void advanceOffsetFade (int numSamples) noexcept;

    /** True once the gain and the fading offset both rest within restThresholdDb of 0 dB: a fading
        band is then silent and can be removed without a click. */
    bool isSilentAtRest() const noexcept;

    float frequencyHz() const noexcept { return frequency.getCurrentValue(); }
    float gainDb() const noexcept { return gain.getCurrentValue(); }
    float q() const noexcept { return quality.getCurrentValue(); }
    float fadingOffsetDb() const noexcept { return offsetFade.getCurrentValue(); }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoother frequency, gain, quality, offsetFade;
};

} // namespace corvo
