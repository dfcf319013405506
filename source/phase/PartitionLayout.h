#pragma once

#include <vector>

namespace corvo::phase
{

/** One size of partition in a non-uniform layout: `count` consecutive partitions of `size` taps. */
struct PartitionLevel
{
    int size = 0;
    int count = 0;
};

/** How a convolver cuts its kernel: levels of growing partition size, the first starting `delay`
    samples after the input (the convolver's own latency), each following on where the one before ends.

    A level of size N computes once every N samples and spreads that work over the N / tick ticks of
    its period, so its result arrives N - tick samples after its input block is complete; it can
    therefore serve only taps at least 2N - tick samples after the input (W. G. Gardner, "Efficient
    convolution without input-output delay", JAES 1995, with the work of the larger blocks spread
    over time instead of run in a background thread). The first level, of the tick's size, runs whole
    every tick and needs only `delay` >= its size. */
struct PartitionLayout
{
    int delay = 0;
    std::vector<PartitionLevel> levels;

    /** The first level's size: the convolver's block, the hop at which it takes input in. */
    int tick() const noexcept { return levels.empty() ? 0 : levels.front().size; }

    /** Samples from an input sample to the first output of level `level`'s first tap. */
    int offset (int level) const noexcept;

    /** Taps the layout covers. */
    int coverage() const noexcept;

    /** Sizes are powers of two growing from the tick, every count is at least 1 and every level
        starts late enough for its spread work (offset >= 2 size - tick; the first: delay >= tick). */
    bool isValid() const noexcept;

    bool operator== (const PartitionLayout& other) const noexcept;
};

/** Every layout the convolver may choose for kernels of up to `kernelLength` taps behind `delay`
    samples with blocks of `tick`: the first level of the tick's size, then any set of larger
    power-of-two sizes up to `largestSize`, each level just long enough for the next to start, the
    last covering the kernel. Layouts with a level that no tap reaches are left out. */
std::vector<PartitionLayout> candidateLayouts (int kernelLength, int delay, int tick, int largestSize);

/** Estimated cost in nanoseconds of one real transform (forward or inverse) of `size` points, from the
    costs measured on the reference machine (BENCHMARKS.md, "Non-uniform partitions"). */
double estimatedTransformCost (int size) noexcept;

/** Estimated cost in nanoseconds of one partition's complex multiply-add over `bins` bins. */
double estimatedProductCost (int bins) noexcept;

/** Estimated cost in nanoseconds per sample and channel of convolving a kernel of `kernelLength`
    taps with `layout` (partitions beyond the kernel are skipped), from the FFT and multiply-add
    costs measured on the reference machine (BENCHMARKS.md, "Non-uniform partitions"). */
double estimatedCost (const PartitionLayout& layout, int kernelLength) noexcept;

/** The candidate with the least summed estimated cost over `kernelLengths` (the kernels one engine
    convolves): G. Garcia, "Optimal filter partition for efficient convolution with short input/output
    delay", AES 113th Convention, 2002, searched over the candidates instead of by dynamic programming. */
PartitionLayout choosePartitionLayout (const std::vector<int>& kernelLengths, int delay, int tick, int largestSize);

} // namespace corvo::phase
