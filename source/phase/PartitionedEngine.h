#pragma once

#include "phase/KernelBank.h"
#include "phase/KernelMetadata.h"
#include "phase/NonUniformConvolver.h"
#include "phase/PastSignal.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvo::phase
{

/** Partitioned FFT convolution for the long symmetric kernels of linear phase and cut/boost mode:
    blocks of B = 512 d samples, kernels up to 65536 d taps (128 blocks).

    Every B input samples the engine hands a block to a NonUniformConvolver and takes the next B
    output samples back, so it delays by B; the kernel's own delay makes up the rest of the mode's
    latency. The convolver's first partitions are B taps long (the latency allows no more); further
    out they grow, so a block costs a few multiply-adds and a share of the larger transforms instead
    of one product per B taps of the kernel. The layout is chosen at prepare for both kernel lengths.

    Two kernel banks (KernelBank): the worker fills the inactive one and publishes it; each channel
    takes a new generation over at a block boundary, crossfading the old and the new kernel's output. A kernel that carries a spectral gain generation (cut/boost mode)
    is taken over only from the output time scheduleTakeover names, following the spectral engine's
    own transition, so the signal shaped by the new gains meets the new kernel.

    Threading: prepare on the host thread while no audio runs (under the design lock); process, reset
    and scheduleTakeover on the audio thread; inactiveBank, loadKernel and publish on the FIR worker
    (under the design lock), only while the newest generation is consumed. Nothing on the audio
    thread allocates, locks or waits.
*/
class PartitionedEngine
{
public:
    static constexpr int maxPartitions = 128;
    static constexpr int channels = 2;

    /** Allocates every buffer for the rate multiplier d, plans the FFT, clears the state and marks both
        banks empty. */
    void prepare (int rateMultiplier);

    /** Clears every buffer, delay line and crossfade; each channel, and the engine, count the current
        generation as consumed. `past` says whether the cleared delay line is the true history. */
    void reset (PastSignal past = PastSignal::silent) noexcept;

    /** Convolves one channel's block in place. When `active` is false the input still enters the delay
        line and the output is the input delayed by B. `isLastChannel` closes the block: the engine's
        consumed generation moves on once every channel has taken the new kernel over. */
    void process (double* samples, int channel, int numSamples, bool isLastChannel, bool active) noexcept;

    /** True when every one of `numChannels` channels holds a kernel of `mode` and has taken in enough
        blocks to convolve it. */
    bool isPrimed (int mode, int numChannels) const noexcept;

    /** isPrimed, and every sample the last process call of each channel returned was convolved (not
        the delayed input): a call that crossed the block boundary where convolution began also played
        samples of the delayed input before it, which must not be heard. */
    bool isReady (int mode, int numChannels) const noexcept;

    /** Lets a pending kernel of `generation` start its takeover at output time `startSample` (counted
        per channel from the last reset), its weight following `weights` (`length` values rising to 1;
        a null table means a linear rise over one block). */
    void scheduleTakeover (int generation, std::int64_t startSample, const float* weights, int length) noexcept;

    /** Every channel takes the newest kernel over at once, without a crossfade, and it counts as
        consumed. Audio thread; for a kernel whose scheduled takeover can never come. */
    void adoptNewestKernel() noexcept;

    /** The bank the worker may write: the one no channel reads. */
    int inactiveBank() const noexcept { return kernels.writableBank(); }

    /** Stores the spectra of `taps`, cut into the convolver's partitions, in a bank. Worker thread. */
    void loadKernel (int bank, int channel, const float* taps, int length) noexcept;

    /** Writes the bank's metadata, then makes it the newest generation. Worker thread. */
    void publish (int bank, const KernelMetadata& metadata) noexcept;

    /** The taps of the newest published kernel for a channel, rebuilt from its partition spectra.
        Allocates: for tools and tests, never the audio thread. */
    std::vector<float> kernelTaps (int channel) const;

    int blockSize() const noexcept { return B; }

    /** The convolver's partitions, chosen at prepare. */
    const PartitionLayout& layout() const noexcept { return convolver.layout(); }

    /** The partition layout the engine uses at rate multiplier d. */
    static PartitionLayout layoutFor (int rateMultiplier);
    int generation() const noexcept { return kernels.generation(); }
    int consumed() const noexcept { return kernels.consumed(); }

    /** Metadata of the newest published bank. */
    const KernelMetadata& activeMetadata() const noexcept { return kernels.newest(); }

    /** The kernel a channel convolves now (its taken-over generation's bank). */
    const KernelMetadata& channelMetadata (int channel) const noexcept { return kernels.channelMetadata (channel); }

private:
    struct ChannelState
    {
        std::vector<double> input; // B: the block being collected
        std::vector<double> output; // B
        int fill = 0; // blocks taken in since reset, up to maxPartitions
        int position = 0;
        bool convolvedLastBlock = false; // the output block now playing was convolved
        bool playedOnlyConvolved = false; // every sample of the last process call was convolved
        std::int64_t clock = 0; // output time of the next sample
    };

    void blockBoundary (int channel, bool active) noexcept;
    void convolve (int channel, int generation, float* result) noexcept;
    bool takeoverScheduled (int generation) const noexcept;
    std::int64_t takeoverStartFor (int generation, std::int64_t blockStart) const noexcept;

    int B = 0;
    NonUniformConvolver convolver;
    KernelBank<KernelMetadata, channels> kernels;
    std::array<ChannelState, channels> state;
    std::vector<float> oldResult, newResult;

    int scheduledGeneration = -1;
    std::int64_t scheduledStart = 0;
    const float* scheduledWeights = nullptr;
    int scheduledLength = 0;
};

} // namespace corvo::phase
