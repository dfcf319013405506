#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvo
{

/** The plug-in's own bypass: an equal-power crossfade over 25 ms between the processed signal and
    the latency-aligned input, so switching it never clicks and never changes the latency. The
    host's bypass is separate.

    Threading: prepare on the host thread while no audio runs; everything else on the audio thread.
*/
class BypassMixer
{
public:
    /** Sets the 25 ms ramp; starts fully bypassed when `bypassed`, fully processed otherwise. */
    void prepare (double sampleRate, bool bypassed);

    /** Jumps to the aligned input (no ramp); the processed signal then fades in over 25 ms once the
        target says so. Used while a FIR mode has no kernel and after a phase-mode change. */
    void jumpToDry() noexcept;

    /** Mixes `numSamples` samples of the first `numChannels` channels of `output` (starting at
        `startSample`) with `dry`, following the target given by `bypassed`. */
    void process (juce::AudioBuffer<float>& output, int startSample, const float* const* dry, int numChannels,
                  int numSamples, bool bypassed) noexcept;

    /** True when the bypass rests fully on the aligned input. */
    bool isFullyBypassed() const noexcept { return ! mix.isSmoothing() && mix.getCurrentValue() <= 0.0f; }

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mix;
};

} // namespace corvo
