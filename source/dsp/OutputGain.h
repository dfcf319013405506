#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvo
{

/** The write-back from the pipeline's 64-bit channels to the host's 32-bit buffer, with the auto-gain
    factor and the output gain.

    The order at the host's precision is: auto gain, then the saturation stage (when it runs), then the
    output gain; auto gain thus sets the level the saturation sees. With no saturation and a resting
    output gain the whole write-back is one pass, out = 32-bit (autoGain x gain x work) formed in 64-bit.

    The output gain (dB) is smoothed linearly over 20 ms; while it ramps, both channels get the same
    per-sample gain. A gain at or below -100 dB is silence and writes exact zeros.

    Threading: prepare on the host thread while no audio runs; write on the audio thread, where it
    neither allocates nor locks.
*/
class OutputGain
{
public:
    /** Sets the 20 ms ramp and jumps the gain to `outputDb`. */
    void prepare (double sampleRate, float outputDb);

    /** Writes `numSamples` samples of the first `numChannels` (1 or 2) work channels into `host`.

        @param autoGain       the auto-gain factor for this block
        @param outputDb       the output gain in dB (the smoother's new target)
        @param runSaturation  whether the saturation stage runs in this block (a band drives it, or its
                              oversampling is selected, which must run for the reported latency to hold)
        @param saturate       called as saturate (host, numSamples) between the auto gain and the
                              output gain when runSaturation is true; processes the host buffer in place
    */
    template <typename Saturate>
    void write (juce::AudioBuffer<float>& host, const double* const* work, int numChannels, int numSamples,
                float autoGain, float outputDb, bool runSaturation, Saturate&& saturate) noexcept
    {
        gain.setTargetValue (outputDb);

        if (! runSaturation && ! gain.isSmoothing())
        {
            writeScaled (host, work, numChannels, numSamples, (double) autoGain * (double) currentGain());
            return;
        }

        writeScaled (host, work, numChannels, numSamples, (double) autoGain);

        if (runSaturation)
            saturate (host, numSamples);

        applyGain (host, numSamples);
    }

    /** The write-back without a saturation stage. */
    void write (juce::AudioBuffer<float>& host, const double* const* work, int numChannels, int numSamples,
                float autoGain, float outputDb) noexcept
    {
        write (host, work, numChannels, numSamples, autoGain, outputDb, false, [] (juce::AudioBuffer<float>&, int) {});
    }

    /** The linear gain of a level in dB, in 32-bit: 10^(dB / 20), and 0 at or below -100 dB. */
    static float toGain (float decibels) noexcept;

    /** The linear output gain after the last written sample. */
    float currentGain() const noexcept { return toGain (gain.getCurrentValue()); }

private:
    static void writeScaled (juce::AudioBuffer<float>& host, const double* const* work, int numChannels, int numSamples,
                             double scale) noexcept;
    void applyGain (juce::AudioBuffer<float>& host, int numSamples) noexcept;

    juce::SmoothedValue<float> gain;
};

} // namespace corvo
