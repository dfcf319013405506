#pragma once

namespace corvo
{

/** Auto gain: a loudness match that steers the output's energy towards the input's.

    Once per block the factor moves one step of a one-pole towards sqrt (E_in / E_out), bounded to
    [0.25, 4], with a 0.1 s time constant; E_in is the energy of the input as it is heard beside the
    output (the latency-aligned dry signal), E_out that of the processed signal before the factor.
    Blocks whose processed energy is at most 1e-9 (silence) or whose ratio is not finite leave the
    factor as it is, so a pause keeps the match it had. The factor is 1 while the switch is off and is
    applied by the output write-back.

    A reset of the signal path leaves the factor alone: it is a level, not filter memory.

    Threading: prepare on the host thread while no audio runs; update on the audio thread.
*/
class AutoGain
{
public:
    /** Stores the sample rate and sets the factor to 1. */
    void prepare (double sampleRate) noexcept;

    /** Moves the factor one block's step.

        @param enabled      the auto-gain switch; when off the factor becomes 1
        @param inputEnergy  the sum of squares of this block's aligned input over the same channels
        @param work         the processed 64-bit channels (read only)
    */
    void update (bool enabled, double inputEnergy, const double* const* work, int numChannels, int numSamples) noexcept;

    /** The factor the write-back applies. */
    float getValue() const noexcept { return value; }

    /** Sum of the squares of `numSamples` samples over `numChannels` channels, in 64-bit. */
    static double energy (const double* const* channels, int numChannels, int numSamples) noexcept;

    /** The same for 32-bit channels (the aligned dry signal). */
    static double energy (const float* const* channels, int numChannels, int numSamples) noexcept;

private:
    double sampleRate = 44100.0;
    float value = 1.0f;
};

} // namespace corvo
