#pragma once

#include "phase/PartitionLayout.h"
#include "phase/RealFft.h"
#include "phase/SpectrumKernels.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvo::phase
{

/** FFT convolution with non-uniform partitions, for the partitioned engine and the natural-phase
    engine's tail: y[n] = sum over k of h[k] x[n - delay - k], block by block.

    The kernel is cut as the PartitionLayout says. Each level is uniformly partitioned overlap-save
    convolution with a frequency-domain delay line (FFT size 2N for partitions of N taps). The first
    level runs whole every tick; a level of N = m ticks runs once per period of m ticks, with its
    forward transform in the first tick and its inverse transform in the last. A host block runs one
    tick of every channel, so the work of all levels and channels is planned together at prepare:
    their periods are staggered so the transforms fall on different ticks, and each level's
    multiply-adds are spread over its period onto the ticks the transforms leave lightest. Every level adds its output into a ring of future output, from which each tick
    reads the next `tick` samples.

    The kernels live in two banks. The output of a bank is a lane: its ring and its levels' partial
    sums. A lane is kept up to date only while the caller asks for it every tick; asked for again
    after a pause, or for a newly loaded kernel, it is rebuilt from the delay lines, which hold the
    input spectra whatever the kernel, so its output is exact from that tick on (this costs one pass
    over the whole kernel in that tick). A level short enough for the input history to hold its
    whole delay line transforms its input only while a lane in use convolves partitions of it; a
    lane that comes to need it later first transforms the periods it lacks from the history.

    Threading: prepare on the host thread while no audio runs; pushInput, convolve, endTick and reset
    on the audio thread; loadKernel on the FIR worker for a bank no lane reads (the caller's bank
    protocol ensures it). Nothing on the audio thread allocates, locks or waits.
*/
class NonUniformConvolver
{
public:
    static constexpr int banks = 2;

    /** Allocates every buffer and plans every transform for `layout` (which must be valid) and
        `channels` channels, and resets. */
    void prepare (const PartitionLayout& layout, int channels);

    /** Clears the input history, delay lines and lanes: the past counts as silence. */
    void reset() noexcept;

    /** Empties both banks: they convolve to silence until a kernel is loaded. */
    void forgetKernels() noexcept;

    /** Transforms `taps` (`length` of them; beyond the layout's coverage they are dropped) into a
        bank's partition spectra for one channel. Worker thread.

        Partitions whose taps are negligible are left out of the convolution: those with the least
        sum of magnitudes, as many as together stay within `negligibleShare` of the whole kernel's.
        An output sample therefore moves by at most that share of the largest output the kernel can
        give (-120 dB), below the single-precision transforms' own error at these lengths. The
        symmetric kernels' outer partitions hold only the last of their ringing and the design's
        rounding, so most of a long kernel's first level, and its inverse transform, drop out. */
    void loadKernel (int bank, int channel, const float* taps, int length) noexcept;

    /** The share of a kernel's sum of tap magnitudes its left-out partitions may hold together. */
    static constexpr double negligibleShare = 1.0 / (1 << 20);

    /** Partitions of a bank and channel's kernel that are convolved (tools and tests). */
    int convolvedPartitions (int bank, int channel) const noexcept;

    /** The kernel of a bank and channel, rebuilt from its spectra (`length` taps). Allocates: for
        tools and tests. */
    std::vector<float> kernelTaps (int bank, int channel, int length) const;

    /** Takes in the channel's next `tick` samples and runs the forward transforms due at this tick. */
    void pushInput (int channel, const double* block) noexcept;

    /** Brings the lane of `bank` up to date for this tick (rebuilding it when it last ran for another
        `tag`, or did not run at the last tick) and writes the next `tick` output samples to `output`.
        `tag` names the kernel in the bank (its generation). Call after pushInput. */
    void convolve (int channel, int bank, int tag, float* output) noexcept;

    /** Closes the tick: a lane not asked for in it is out of date from now on. */
    void endTick (int channel) noexcept;

    const PartitionLayout& layout() const noexcept { return shape; }
    int tick() const noexcept { return T; }

private:
    struct Level
    {
        int size = 0;
        int count = 0;
        int offset = 0; // from an input sample to this level's first tap's output
        int first = 0; // the level's first tap in the kernel
        int ticksPerPeriod = 1;
        int slots = 0; // delay-line depth
        int bins = 0;
        size_t binStride = 0;
        size_t stride = 0;
        size_t kernelOffset = 0; // floats from a kernel's start to this level's partitions
        int firstPartition = 0; // index of this level's first partition among all levels'
        bool onDemand = false; // the history holds every period its delay line serves
        RealFft* fft = nullptr;
    };

    struct Lane
    {
        AlignedFloats ring;
        std::vector<AlignedFloats> sums; // per level: the period's partial sum of products
        std::vector<int> done; // per level: partitions already summed this period
        std::vector<std::uint8_t> convolves; // per level: its kernel has partitions there
        int tag = -1;
        bool ranThisTick = false;
    };

    struct Channel
    {
        AlignedFloats history;
        std::vector<AlignedFloats> delayLines; // per level: slots x stride
        std::array<Lane, banks> lanes;
        std::vector<int> phases; // per level: ticks by which this channel's periods are staggered
        std::vector<std::vector<int>> targets; // per level and step of its period: partitions summed by its end
        std::vector<std::int64_t> storedFrom, storedTo; // per level: the periods its delay line holds
        std::int64_t ticks = 0; // ticks taken in since reset
    };

    struct Kernel
    {
        AlignedFloats spectra;
        std::vector<int> used; // per level: up to the last partition convolved (0: the level is idle)
        std::vector<std::uint8_t> skipped; // per partition, levels in order: its taps are negligible
    };

    int stepOf (const Channel& cs, int level) const noexcept;
    std::int64_t periodOf (const Channel& cs, int level) const noexcept;
    const float* delayLineSlot (const Channel& cs, int level, std::int64_t period) const noexcept;
    float* delayLineSlot (Channel& cs, int level, std::int64_t period) noexcept;
    const float* partition (const Kernel& kernel, int level, int index) const noexcept;
    void storePeriod (Channel& cs, int level, std::int64_t period) noexcept;
    void ensureStored (Channel& cs, int level, std::int64_t from, std::int64_t to) noexcept;
    void sumProducts (const Channel& cs, const Kernel& kernel, int level, std::int64_t period, int from, int to,
                      float* sum) noexcept;
    void addToRing (Lane& lane, int level, float* sum, std::int64_t firstTime, std::int64_t now) noexcept;
    void rebuild (Channel& cs, Lane& lane, const Kernel& kernel) noexcept;

    PartitionLayout shape;
    ProductSum productSum = nullptr;
    int T = 0;
    int ringLength = 0;
    int historyLength = 0;
    std::vector<Level> levels;
    std::vector<std::unique_ptr<RealFft>> ffts;
    std::array<std::vector<Kernel>, banks> kernels; // [bank][channel]
    std::vector<Channel> state;
    size_t kernelFloats = 0;
    AlignedFloats timeWork, interleaved, scratchSum; // audio thread
    int partitionCount = 0;
    AlignedFloats loaderTime, loaderSpectrum; // worker thread
    std::vector<double> loaderNorms; // worker thread: each partition's sum of tap magnitudes
    std::vector<int> loaderOrder; // worker thread
};

} // namespace corvo::phase
