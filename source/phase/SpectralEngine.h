#pragma once

#include "phase/KernelBank.h"
#include "phase/RealFft.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvo::phase
{

/** The spectral stage of cut/boost mode: a short-time Fourier transform of N = 4096 d points with a
    periodic Hann window at 75 % overlap (hop N/4), real per-bin gains, and Hann synthesis with
    overlap-add. With Hann analysis and synthesis at 75 % overlap the summed squared windows equal 1.5
    (the constant-overlap-add condition, J. O. Smith, "Spectral Audio Signal Processing"), so each
    frame is scaled by 2/3 and the engine without gains is an exact delay of N samples.

    It also holds the two gain banks the worker fills (2 channels x 8193 bins each), their generation
    counter and the consumed copy, and it records when a new gain generation first shaped a frame, so
    the partitioned engine behind it can take the matching kernel over when that signal arrives.

    Threading: prepare on the host thread while no audio runs (under the design lock); process, reset
    and markGainsConsumed on the audio thread; gain-bank writing and publishGains on the FIR worker
    (under the design lock) while the consumed copy equals the generation. Nothing on the audio thread
    allocates, locks or waits.
*/
class SpectralEngine
{
public:
    static constexpr int channels = 2;
    static constexpr int maxBins = 8193;

    void prepare (int rateMultiplier);
    void reset() noexcept;

    /** One channel's block in place. `binGains` (size/2 + 1 values) or null for none; `gainGeneration` is
        the generation the gains came from (-1 with no gains). */
    void process (double* samples, int channel, int numSamples, const float* binGains, int gainGeneration) noexcept;

    int size() const noexcept { return N; }
    int hop() const noexcept { return N / 4; }
    int bins() const noexcept { return N / 2 + 1; }

    /** Output time (from the last reset) at which frames made with `generation` begin to be heard, or
        -1 when no frame has used it yet. Both channels frame at the same times; channel 0 tells. */
    std::int64_t gainsHeardFrom (int generation) const noexcept;

    /** The share of the newest gains in the output, sample by sample from gainsHeardFrom on: the
        overlap-add of the squared window, rising from 0 to 1 over N - hop samples. */
    const float* transitionWeights() const noexcept { return transition.data(); }
    int transitionLength() const noexcept { return (int) transition.size(); }

    // Gain banks ----------------------------------------------------------------
    float* gainBank (int bank, int channel) noexcept { return gainBanks[(size_t) bank].data() + channel * maxBins; }
    const float* gainBank (int bank, int channel) const noexcept
    {
        return gainBanks[(size_t) bank].data() + channel * maxBins;
    }
    int gainModeTag (int bank) const noexcept { return gains.metadata (bank).modeTag; }

    /** The bank the worker may write. */
    int inactiveGainBank() const noexcept { return gains.writableBank(); }

    /** Sets the bank's mode tag and increments the gain generation. Worker thread. */
    void publishGains (int bank, int modeTag) noexcept;

    int gainGeneration() const noexcept { return gains.generation(); }
    int consumedGainGeneration() const noexcept { return gains.consumed(); }

    /** The pipeline stores the generation it used after each block (audio thread). */
    void markGainsConsumed (int generation) noexcept { gains.markConsumed (generation); }

private:
    struct ChannelState
    {
        std::vector<double> fifo; // N
        int fillPosition = 0;
        std::vector<double> ring; // 2N
        int readPosition = 0;
        int writePosition = 0;
        std::int64_t clock = 0;
        int lastGeneration = -1;
        std::int64_t generationHeardFrom = -1;
    };

    void frame (ChannelState& cs, const float* gains) noexcept;

    int N = 4096;
    std::unique_ptr<RealFft> fft;
    std::vector<float> window;
    std::vector<float> transition;
    AlignedFloats frameWork, spectrum;
    std::array<ChannelState, channels> state;

    std::array<std::vector<float>, 2> gainBanks;
    struct GainMetadata
    {
        int modeTag = -1; // -1: an empty bank
    };
    KernelBank<GainMetadata, 1> gains;
};

} // namespace corvo::phase
