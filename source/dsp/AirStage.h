#pragma once

#include "design/Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace corvo
{

/** The air band: a first-order high-passed copy of the signal added on top of it.

    out = x + level HP(x), with HP a bilinear first-order high-pass (prewarped, so its -3 dB point is
    exactly the corner) at 12, 20 or 32 kHz by tone, held at or below 0.45 fs. At 100 % the level above
    the corner rises towards +6 dB, and at the corner itself the sum is |1 + (1 + j) / 2|, about +3.98 dB.
    The level (percent) is smoothed linearly over 20 ms, one step per sample.

    Below 0.01 % (once the level has settled) the stage does nothing and its filter memory is cleared,
    so turning it up again starts from silence.

    Threading: prepare on the host thread while no audio runs; reset and process on the audio thread,
    where they neither allocate nor lock.
*/
class AirStage
{
public:
    /** Sets the 20 ms ramp, jumps the level to `levelPercent` and clears the filter memory. */
    void prepare (double sampleRate, float levelPercent);

    /** Clears the filter memory; the level is left as it is. */
    void reset() noexcept;

    /** Adds the air band in place to `numChannels` (1 or 2) channels of `numSamples` samples.

        @param levelPercent  the air level, 0 to 100 (the smoother's new target)
        @param tone          0 "Sheen 12k", 1 "Air 20k", 2 "Silk 32k"; clamped into 0..2
    */
    void process (double* const* work, int numChannels, int numSamples, float levelPercent, int tone) noexcept;

    /** The corner for a tone index (clamped into 0..2) at a sample rate: the tone's frequency, at most
        0.45 fs. */
    static double cornerFrequency (int tone, double sampleRate) noexcept;

    /** The stage at a settled level as one section, x + level HP(x): what it does to a response. */
    static design::BiquadSection equivalentSection (float levelPercent, int tone, double sampleRate) noexcept;

private:
    bool isSilent() const noexcept;

    struct FilterState
    {
        double previousInput = 0.0;
        double previousOutput = 0.0;
    };

    juce::SmoothedValue<float> level;
    std::array<FilterState, 2> state {};
    double sampleRate = 44100.0;
};

} // namespace corvo
