#pragma once

#include "phase/KernelBank.h"
#include "phase/KernelMetadata.h"
#include "phase/NonUniformConvolver.h"
#include "phase/PastSignal.h"
#include "phase/SpectrumKernels.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvo::phase
{

/** Zero-delay convolution of the natural-phase correction kernel (1536 d taps): a head of P = 128
    taps applied directly in the time domain (the same length at every rate, so its per-sample cost
    does not grow with the rate) and the rest by a NonUniformConvolver whose first partitions are P
    taps long and start P samples after the input, so the engine adds no latency of its own
    (W. G. Gardner, "Efficient convolution without input-output delay", JAES 1995). The kernel's own
    320 d taps of delay are the mode's latency.

    Two kernel banks as in the partitioned engine; a new kernel of the same mode is taken over at a
    block boundary with a linear crossfade of 128 d samples, the tail's output blocks and the head
    ramping together from the old kernel to the new one.

    Threading: prepare on the host thread while no audio runs (under the design lock); process and
    reset on the audio thread; inactiveBank, loadKernel and publish on the FIR worker (under the design
    lock), only while the newest generation is consumed. Nothing on the audio thread
    allocates, locks or waits.
*/
class NaturalPhaseEngine
{
public:
    /** Tail partitions of the head's length at d = 1 (at d, about 12 d - 1). */
    static constexpr int partitions = 11;
    static constexpr int channels = 2;

    void prepare (int rateMultiplier);

    /** Clears the delay lines and any crossfade; the current generation counts as consumed. `past`
        says whether the cleared delay lines are the true history. */
    void reset (PastSignal past = PastSignal::silent) noexcept;

    /** Every channel takes the newest kernel over at once, without a crossfade. For the host thread
        in prepare (no audio runs), right after the first kernel is published. */
    void adoptNewestKernel() noexcept;

    /** Convolves one channel's block in place; inactive, the output is the input delayed by the mode's
        latency (320 d). */
    void process (double* samples, int channel, int numSamples, bool isLastChannel, bool active) noexcept;

    /** Every channel holds a natural-phase kernel and has seen at least 320 d samples since reset. */
    bool isPrimed (int mode, int numChannels) const noexcept;

    /** isPrimed, and every sample the last process call of each channel returned was convolved: the
        head ran and the tail block it played from was convolved too. */
    bool isReady (int mode, int numChannels) const noexcept;

    int inactiveBank() const noexcept { return kernels.writableBank(); }
    void loadKernel (int bank, int channel, const float* taps, int length) noexcept;
    void publish (int bank, const KernelMetadata& metadata) noexcept;

    int generation() const noexcept { return kernels.generation(); }
    int consumed() const noexcept { return kernels.consumed(); }
    const KernelMetadata& activeMetadata() const noexcept { return kernels.newest(); }

    /** The taps of the newest published kernel for a channel, rebuilt from the head and the
        partition spectra. Allocates: for tools and tests, never the audio thread. */
    std::vector<float> kernelTaps (int channel) const;

    int headLength() const noexcept { return P; }

    /** The most tail partitions of the head's length a kernel may have at the prepared rate. */
    int tailPartitions() const noexcept { return (L - P + P - 1) / P; }
    int kernelLength() const noexcept { return L; }
    int latency() const noexcept { return delay; }

    /** The tail convolver's partitions, chosen at prepare. */
    const PartitionLayout& layout() const noexcept { return convolver.layout(); }

    /** The tail's partition layout at rate multiplier d. */
    static PartitionLayout layoutFor (int rateMultiplier);

private:
    struct ChannelState
    {
        std::vector<double> line; // 2L: every sample written twice
        int linePosition = 0;
        std::vector<double> tailInput; // P: the block being collected
        std::vector<double> tailOutput; // P
        int position = 0;
        int seen = 0;
        std::int64_t clock = 0; // output time of the next sample
        bool convolvedLastBlock = false; // the tail block now playing was convolved
        bool playedOnlyConvolved = false; // every sample of the last process call was convolved
    };

    void blockBoundary (int channel, bool active) noexcept;
    void tail (int channel, int generation, float* result) noexcept;
    /** The head's output for `count` consecutive samples; the first one's newest P inputs start at
        `recent`. */
    void head (int generation, int channel, const double* recent, double* output, int count) const noexcept;

    int P = 0, L = 1536, delay = 320, crossfadeLength = 128;
    DotProduct dotProduct = nullptr;
    NonUniformConvolver convolver;
    KernelBank<KernelMetadata, channels> kernels;
    std::array<std::vector<double>, 2> heads; // per bank: channels x P, reversed
    std::array<ChannelState, channels> state;
    std::vector<float> oldResult, newResult;
};

} // namespace corvo::phase
