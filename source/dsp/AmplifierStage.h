#pragma once

#include "design/PassiveTables.h"
#include "dsp/HalfBandChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace corvo
{

/** The passive section's output amplifier: its make-up gain and the faint harmonic path beside it.

    While the passive section is engaged the signal is multiplied by the amplifier gain, PL_AMP_GAIN
    (1.1406691 in single precision) or 1 with unity gain, smoothed linearly over 30 ms. While that gain
    is above 1 a harmonic path runs as well: a copy of the signal taken before the gain is oversampled
    2x (the framework's half-band equiripple design, run polyphase with both channels in vector lanes by
    HalfBandChain.h, so the products fold back less), bent by the amplifier's curve
    (AmplifierHarmonics.h) scaled by how far the gain is towards its full value, brought back to the
    host rate, stripped of DC by a 5 Hz one-pole high-pass and added to the signal. The oversampler's
    delay is left uncompensated, so the stage adds no latency and the products (below -59 dBFS) arrive
    a few samples late.

    When the section disengages, the gain jumps to 1 at once (its filters vanish at the same moment)
    and the harmonic path stops; whenever the path starts or stops, its oversampler and DC blocker are
    cleared, so it always starts from silence.

    Threading: prepare on the host thread while no audio runs; reset and process on the audio thread,
    where they neither allocate nor lock.
*/
class AmplifierStage
{
public:
    /** Sizes the gain buffer, the harmonic buffers and the 2x oversampler for blocks of up to
        `maximumBlockSize` samples, sets the 30 ms ramp and jumps the gain to its resting value for
        `unityGain`. Clears all state. The oversampler runs on `path`'s kernels. */
    void prepare (double sampleRate, int maximumBlockSize, bool unityGain, SimdPath path = activeSimdPath());

    /** Clears the harmonic path (oversampler, DC blocker, running flag); the gain is left as it is. */
    void reset() noexcept;

    /** Runs the stage in place on `numChannels` (1 or 2) channels of `numSamples` samples.

        @param work       the pipeline's 64-bit channels
        @param engaged    whether the passive section is engaged in this block
        @param unityGain  the unity-gain switch: when on, the amplifier rests at a gain of 1

        Blocks longer than the prepared maximum are processed in pieces.
    */
    void process (double* const* work, int numChannels, int numSamples, bool engaged, bool unityGain) noexcept;

    /** The smoothed amplifier gain after the last processed sample. */
    float getCurrentGain() const noexcept { return gain.getCurrentValue(); }

    /** True while the harmonic path runs (it ran in the last processed block). */
    bool isHarmonicPathRunning() const noexcept { return harmonicPathRunning; }

    /** How late the harmonic products arrive, in host samples (the oversampler's delay). */
    double getHarmonicDelay() const noexcept;

    /** The amplifier's full gain as the smoother holds it. */
    static constexpr float fullGain = (float) design::PL_AMP_GAIN;

private:
    void processPiece (double* const* work, int numChannels, int numSamples, bool engaged, bool unityGain) noexcept;
    void fillGainBuffer (int numSamples) noexcept;
    float gainAt (int index) const noexcept;
    void runHarmonicPath (double* const* work, int numChannels, int numSamples) noexcept;

    struct DcBlockerState
    {
        double previousInput = 0.0;
        double previousOutput = 0.0;
    };

    juce::SmoothedValue<float> gain { 1.0f };
    std::vector<float> gainBuffer;
    int filledGains = 0;
    int maximumBlock = 0;

    HalfBandChain<double> oversampler;
    juce::AudioBuffer<double> harmonics;
    std::array<DcBlockerState, 2> dcState {};
    double dcPole = 0.0;
    bool harmonicPathRunning = false;
};

} // namespace corvo
