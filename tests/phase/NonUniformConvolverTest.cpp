// The non-uniform convolver against a plain direct convolution, for every partition layout it can
// choose, at block sizes that split its ticks in every way; and the layouts the engines choose.
//
// The layouts are tried at a small tick (32 samples) so every level, its spread work and its
// staggered periods run within a short signal; the engines' own layouts are the same shapes scaled.
// Tolerance: single-precision transforms, as in the engine tests (see EngineEquivalenceTest).

#include "phase/NonUniformConvolver.h"
#include "phase/ConvolutionReference.h"
#include "phase/NaturalPhaseEngine.h"
#include "phase/PartitionedEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace corvo::phase;
using namespace corvo::phase::reference;

constexpr double tolerance = 4e-5;

/** Runs `x` through one channel of the convolver in host blocks of `blockSize`, collecting ticks as
    the engines do. `switchAt`: from that tick on the lane of bank 1 is read instead of bank 0's (-1:
    never). */
std::vector<double> convolveInBlocks (NonUniformConvolver& convolver, const std::vector<double>& x, int blockSize,
                                      int switchAt = -1, int pauseFrom = -1, int pauseTo = -1, int channel = 0)
{
    const auto T = convolver.tick();
    std::vector<double> y (x.size(), 0.0), input ((size_t) T);
    std::vector<float> output ((size_t) T, 0.0f);
    int position = 0, tick = 0;
    for (size_t start = 0; start < x.size(); start += (size_t) blockSize)
    {
        const auto end = std::min (x.size(), start + (size_t) blockSize);
        for (auto n = start; n < end; ++n)
        {
            input[(size_t) position] = x[n];
            y[n] = (double) output[(size_t) position];
            if (++position == T)
            {
                convolver.pushInput (channel, input.data());
                const auto bank = switchAt >= 0 && tick >= switchAt ? 1 : 0;
                if (tick >= pauseFrom && tick < pauseTo)
                    std::fill (output.begin(), output.end(), 0.0f);
                else
                    convolver.convolve (channel, bank, bank, output.data());
                convolver.endTick (channel);
                position = 0;
                ++tick;
            }
        }
    }
    return y;
}

TEST (PartitionLayout, CandidatesAreValidCoverTheKernelAndTheChoiceIsOneOfThem)
{
    for (const auto& [length, delay, tick, largest] : std::vector<std::array<int, 4>> { { 32767, 512, 512, 8192 },
                                                                                        { 65023, 512, 512, 8192 },
                                                                                        { 1408, 128, 128, 1024 },
                                                                                        { 1500, 32, 32, 512 },
                                                                                        { 100, 64, 32, 512 } })
    {
        SCOPED_TRACE (::testing::Message() << "length " << length << ", tick " << tick);
        const auto candidates = candidateLayouts (length, delay, tick, largest);
        ASSERT_FALSE (candidates.empty());
        for (const auto& layout : candidates)
        {
            EXPECT_TRUE (layout.isValid());
            EXPECT_GE (layout.coverage(), length);
            // No level past the kernel's end.
            EXPECT_LT (layout.offset ((int) layout.levels.size() - 1) - delay, length);
        }
        const auto chosen = choosePartitionLayout ({ length }, delay, tick, largest);
        EXPECT_NE (std::find (candidates.begin(), candidates.end(), chosen), candidates.end());
    }

    // A level that starts too early for its spread work is refused.
    PartitionLayout early;
    early.delay = 32;
    early.levels = { { 32, 1 }, { 64, 4 } }; // the 64s start at 64 < 2 x 64 - 32
    EXPECT_FALSE (early.isValid());
}

TEST (NonUniformConvolver, EveryLayoutEqualsDirectConvolutionAtEveryBlockSize)
{
    constexpr int tick = 32, delay = 32, largest = 512, kernelLength = 1500, signalLength = 9000;
    const auto kernel = randomKernel (kernelLength, 5);
    const auto x = randomSignal (signalLength, 6);
    const auto reference = directConvolution (x, kernel, delay);

    const auto layouts = candidateLayouts (kernelLength, delay, tick, largest);
    EXPECT_EQ (layouts.size(), 16u); // the tick and any of 64, 128, 256 and 512
    for (const auto& layout : layouts)
        for (const auto blockSize : { 1, 7, 64, 511, 512, 4097 })
        {
            SCOPED_TRACE (::testing::Message() << "layout of " << layout.levels.size() << " levels, last "
                                               << layout.levels.back().size << ", block " << blockSize);
            // Two channels: the second's periods and products are planned around the first's.
            NonUniformConvolver convolver;
            convolver.prepare (layout, 2);
            for (int c = 0; c < 2; ++c)
            {
                convolver.loadKernel (0, c, kernel.data(), kernelLength);
                EXPECT_LT (largestDifference (convolveInBlocks (convolver, x, blockSize, -1, -1, -1, c), reference),
                           tolerance)
                    << "channel " << c;
            }
        }
}

TEST (NonUniformConvolver, ALaneRebuiltAfterAPauseOrForAnotherKernelIsExactFromItsFirstTick)
{
    // Bank 1 read from tick 100 on, never before: its lane is built from the delay lines then. Bank 0
    // paused for ticks 40 to 60: rebuilt at 60. Both must equal the direct convolution from there.
    constexpr int tick = 32, delay = 32, kernelLength = 1500, signalLength = 9000;
    const auto layout = choosePartitionLayout ({ kernelLength }, delay, tick, 512);
    const auto first = randomKernel (kernelLength, 7), second = randomKernel (kernelLength, 8);
    const auto x = randomSignal (signalLength, 9);

    NonUniformConvolver convolver;
    convolver.prepare (layout, 1);
    convolver.loadKernel (0, 0, first.data(), kernelLength);
    convolver.loadKernel (1, 0, second.data(), kernelLength);
    const auto switched = convolveInBlocks (convolver, x, 100, 100);
    EXPECT_LT (largestDifference (switched, directConvolution (x, first, delay), 0, 100 * tick), tolerance);
    EXPECT_LT (largestDifference (switched, directConvolution (x, second, delay), 101 * tick), tolerance);

    convolver.reset();
    const auto paused = convolveInBlocks (convolver, x, 77, -1, 40, 60);
    const auto reference = directConvolution (x, first, delay);
    EXPECT_LT (largestDifference (paused, reference, 0, 41 * tick), tolerance);
    EXPECT_LT (largestDifference (paused, reference, 61 * tick), tolerance);

    // The kernel comes back from its spectra.
    const auto taps = convolver.kernelTaps (1, 0, kernelLength);
    double worst = 0.0;
    for (size_t k = 0; k < taps.size(); ++k)
        worst = std::max (worst, (double) std::abs (taps[k] - second[k]));
    EXPECT_LT (worst, 1e-6);
}

/** A random kernel of `length` taps confined to its middle half, with a faint tail of `tailSum`
    (the magnitudes of the rest of its taps add up to that) on either side, as the symmetric kernels
    ring out. */
std::vector<float> kernelWithFaintTails (int length, double tailSum, unsigned seed)
{
    auto kernel = randomKernel (length, seed);
    const auto from = length / 4, to = 3 * length / 4;
    const auto tailTaps = length - (to - from);
    for (int k = 0; k < length; ++k)
        if (k < from || k >= to)
            kernel[(size_t) k] = (float) ((k % 2 == 0 ? 1.0 : -1.0) * tailSum / tailTaps);
    return kernel;
}

double magnitudeSum (const std::vector<float>& kernel)
{
    double sum = 0.0;
    for (const auto tap : kernel)
        sum += std::abs ((double) tap);
    return sum;
}

TEST (NonUniformConvolver, LeavesOutPartitionsOnlyWhileTogetherTheyStayNegligible)
{
    // The tails' share of the kernel's magnitude sum against the share the convolver may drop: within
    // it every partition wholly in the tails goes; at four times it some must stay.
    constexpr int tick = 32, delay = 32, kernelLength = 1500, signalLength = 6000;
    const auto layout = choosePartitionLayout ({ kernelLength }, delay, tick, 512);
    const auto x = randomSignal (signalLength, 31);
    const auto core = magnitudeSum (kernelWithFaintTails (kernelLength, 0.0, 32));
    const auto budget = NonUniformConvolver::negligibleShare * core;

    int allKept = 0;
    for (const auto& [tailSum, allTailsDropped] : std::vector<std::pair<double, bool>> {
             { 0.0, true }, { 0.9 * budget, true }, { 4.0 * budget, false }, { 1e-3, false } })
    {
        SCOPED_TRACE (::testing::Message() << "tails " << tailSum);
        const auto kernel = kernelWithFaintTails (kernelLength, tailSum, 32);
        NonUniformConvolver convolver;
        convolver.prepare (layout, 1);
        convolver.loadKernel (0, 0, kernel.data(), kernelLength);
        const auto kept = convolver.convolvedPartitions (0, 0);

        // Partitions touching the middle half always stay; one wholly in the tails goes only when all
        // the tails fit the share (the first level's partitions are 32 taps, so some lie in them).
        auto inMiddle = 0, total = 0;
        for (int l = 0; l < (int) layout.levels.size(); ++l)
            for (int j = 0; j < layout.levels[(size_t) l].count; ++j)
            {
                const auto first = layout.offset (l) - delay + j * layout.levels[(size_t) l].size;
                const auto last = first + layout.levels[(size_t) l].size;
                total += first < kernelLength ? 1 : 0;
                inMiddle += first < 3 * kernelLength / 4 && last > kernelLength / 4 ? 1 : 0;
            }
        if (allTailsDropped)
            EXPECT_EQ (kept, inMiddle);
        else
            EXPECT_GT (kept, inMiddle);
        if (tailSum == 1e-3)
            allKept = kept;
        EXPECT_LE (kept, total);

        // What is left out moves no sample by more than its share of the largest output, beyond the
        // transforms' own error.
        const auto y = convolveInBlocks (convolver, x, 77);
        EXPECT_LT (largestDifference (y, directConvolution (x, kernel, delay)), tolerance);
    }
    EXPECT_GT (allKept, 0);
}

TEST (NonUniformConvolver, ALaneThatComesToNeedTheFirstLevelTransformsTheInputItLacks)
{
    // Bank 0's kernel has nothing in the first level's reach, so while only its lane runs the first
    // level's input is not transformed; nor while no lane runs. Bank 1's full kernel, read from tick
    // 100 on, and a full kernel read again after a pause, must be exact from their first tick.
    constexpr int tick = 32, delay = 32, kernelLength = 1500, signalLength = 9000;
    const auto layout = choosePartitionLayout ({ kernelLength }, delay, tick, 512);
    ASSERT_GT (layout.levels.size(), 1u);
    auto late = randomKernel (kernelLength, 41);
    std::fill (late.begin(), late.begin() + layout.levels[0].count * tick, 0.0f);
    const auto full = randomKernel (kernelLength, 42);
    const auto x = randomSignal (signalLength, 43);

    NonUniformConvolver convolver;
    convolver.prepare (layout, 1);
    convolver.loadKernel (0, 0, late.data(), kernelLength);
    convolver.loadKernel (1, 0, full.data(), kernelLength);
    EXPECT_EQ (convolver.convolvedPartitions (0, 0), layout.levels[1].count);

    for (const auto blockSize : { 1, 100 })
    {
        SCOPED_TRACE (::testing::Message() << "block " << blockSize);
        convolver.reset();
        const auto switched = convolveInBlocks (convolver, x, blockSize, 100);
        EXPECT_LT (largestDifference (switched, directConvolution (x, late, delay), 0, 100 * tick), tolerance);
        // A tick's output is heard during the next one.
        EXPECT_LT (largestDifference (switched, directConvolution (x, full, delay), 101 * tick), tolerance);
    }

    convolver.loadKernel (0, 0, full.data(), kernelLength);
    convolver.loadKernel (1, 0, late.data(), kernelLength);
    convolver.reset();
    const auto paused = convolveInBlocks (convolver, x, 64, -1, 40, 60);
    EXPECT_LT (largestDifference (paused, directConvolution (x, full, delay), 61 * tick), tolerance);
}

TEST (NonUniformConvolver, TheEnginesLayoutsKeepTheirLatencyAndCoverTheirKernels)
{
    for (const auto d : { 1, 2, 4 })
    {
        SCOPED_TRACE (::testing::Message() << "d " << d);
        const auto partitioned = PartitionedEngine::layoutFor (d);
        EXPECT_TRUE (partitioned.isValid());
        EXPECT_EQ (partitioned.delay, 512 * d);
        EXPECT_EQ (partitioned.tick(), 512 * d);
        EXPECT_GE (partitioned.coverage(), 65023 * d);
        EXPECT_GT (partitioned.levels.size(), 1u); // the tail in larger partitions

        // The natural-phase head is 128 taps at every rate; the tail covers the rest of 1536 d.
        const auto natural = NaturalPhaseEngine::layoutFor (d);
        EXPECT_TRUE (natural.isValid());
        EXPECT_EQ (natural.delay, 128);
        EXPECT_GE (natural.coverage(), 1536 * d - 128);
    }
}

TEST (PartitionedEngine, EqualsDirectConvolutionOfAFullLengthKernelThroughEveryLevel)
{
    // The cut/boost kernel's length, so every level of the engine's own layout takes part.
    constexpr int kernelLength = 65023;
    constexpr int signalLength = 80000;
    PartitionedEngine engine;
    engine.prepare (1);
    const auto kernel = randomKernel (kernelLength, 11);
    const auto bank = engine.inactiveBank();
    engine.loadKernel (bank, 0, kernel.data(), kernelLength);
    KernelMetadata metadata;
    metadata.length = kernelLength;
    metadata.partitions = (kernelLength + 511) / 512;
    metadata.modeTag = 3;
    engine.publish (bank, metadata);
    engine.reset();

    auto x = randomSignal (signalLength, 12);
    const auto reference = directConvolution (x, kernel, 512);
    for (size_t start = 0; start < x.size(); start += 4097)
        engine.process (x.data() + start, 0, (int) std::min<size_t> (4097, x.size() - start), true, true);
    EXPECT_LT (largestDifference (x, reference), tolerance);
}

TEST (NaturalPhaseEngine, AtTwiceTheRateConvolvesExactlyAndCrossfadesOver256Samples)
{
    // d = 2: a 3072-tap kernel behind a 128-tap head. A second kernel published mid-signal is taken
    // over at the next 128-sample boundary with a linear crossfade of 256 samples (two tail blocks).
    constexpr int d = 2, signalLength = 12000, publishAt = 6000, crossfade = 256;
    for (const auto blockSize : { 1, 7, 500, 4097 })
    {
        SCOPED_TRACE (::testing::Message() << "block " << blockSize);
        NaturalPhaseEngine engine;
        engine.prepare (d);
        const auto length = engine.kernelLength();
        ASSERT_EQ (length, 1536 * d);
        const auto first = randomKernel (length, 21), second = randomKernel (length, 22);
        KernelMetadata metadata;
        metadata.length = length;
        metadata.partitions = engine.tailPartitions();
        metadata.modeTag = 1;
        const auto publish = [&] (const std::vector<float>& kernel)
        {
            const auto bank = engine.inactiveBank();
            engine.loadKernel (bank, 0, kernel.data(), length);
            engine.publish (bank, metadata);
        };
        publish (first);
        engine.adoptNewestKernel();
        engine.reset();

        auto x = randomSignal (signalLength, 23);
        const auto a = directConvolution (x, first, 0), b = directConvolution (x, second, 0);
        const auto run = [&] (size_t from, size_t to)
        {
            for (auto start = from; start < to; start += (size_t) blockSize)
                engine.process (x.data() + start, 0, (int) std::min<size_t> ((size_t) blockSize, to - start), true,
                                true);
        };
        // Publish at the first block boundary of the host's at or after publishAt.
        const auto split = (size_t) ((publishAt + blockSize - 1) / blockSize * blockSize);
        run (0, split);
        publish (second);
        run (split, x.size());

        const auto start = (split / 128 + 1) * 128; // the first boundary after the publication
        double worst = 0.0;
        for (size_t n = 0; n < x.size(); ++n)
        {
            const auto w = n < start ? 0.0 : std::min (1.0, (double) (n - start + 1) / crossfade);
            worst = std::max (worst, std::abs (x[n] - (a[n] + w * (b[n] - a[n]))));
        }
        EXPECT_LT (worst, tolerance);
        EXPECT_EQ (engine.consumed(), engine.generation());
    }
}

} // namespace
