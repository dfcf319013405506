// The three engines against a plain direct convolution (or, for the spectral engine, a plain delay and
// gain) of the same kernel, over whole signals, split blocks of awkward sizes and single samples, mono
// and stereo.
//
// Tolerance: the engines transform in single precision. A partition's round trip carries a relative
// error of a few 1e-7 per bin; summed over up to 64 partitions of kernels whose taps have an RMS of
// 1/sqrt(L), outputs of RMS about 0.3 come out within 1e-5 of the double-precision reference. The
// bound below (4e-5) leaves a factor of a few over the measured error; a wrong partition, a slot
// off by one or a lost block gives errors of order 0.1.

#include "phase/ConvolutionReference.h"
#include "phase/NaturalPhaseEngine.h"
#include "phase/PartitionedEngine.h"
#include "phase/SpectralEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace corvo::phase;
using namespace corvo::phase::reference;

constexpr double engineTolerance = 4e-5;

/** Feeds both channels through `process` in blocks of `blockSize` (0: the whole signal at once). */
template <typename Process>
void runInBlocks (std::vector<std::vector<double>>& signal, int blockSize, Process&& process)
{
    const auto length = (int) signal[0].size();
    const auto step = blockSize > 0 ? blockSize : length;
    const auto channels = (int) signal.size();
    for (int start = 0; start < length; start += step)
    {
        const auto n = std::min (step, length - start);
        for (int c = 0; c < channels; ++c)
            process (signal[(size_t) c].data() + start, c, n, c == channels - 1);
    }
}

struct EngineCase
{
    int blockSize;
    int channels;
};

const std::vector<EngineCase> engineCases {
    { 0, 1 }, { 1, 1 }, { 7, 2 }, { 511, 2 }, { 1023, 1 }, { 4097, 2 }, { 0, 2 },
};

TEST (PartitionedEngine, EqualsDirectConvolutionDelayedByOneBlock)
{
    // 10 partitions and a ragged last one; long enough to wrap nothing, short enough to run quickly.
    constexpr int kernelLength = 9 * 512 + 77;
    constexpr int signalLength = 14000;

    for (const auto& c : engineCases)
    {
        SCOPED_TRACE (::testing::Message() << "block " << c.blockSize << ", channels " << c.channels);
        PartitionedEngine engine;
        engine.prepare (1);

        std::vector<std::vector<float>> kernels;
        const auto bank = engine.inactiveBank();
        for (int ch = 0; ch < c.channels; ++ch)
        {
            kernels.push_back (randomKernel (kernelLength, 10u + (unsigned) ch));
            engine.loadKernel (bank, ch, kernels.back().data(), kernelLength);
        }
        KernelMetadata metadata;
        metadata.length = kernelLength;
        metadata.partitions = (kernelLength + 511) / 512;
        metadata.modeTag = 2;
        engine.publish (bank, metadata);
        engine.reset();

        std::vector<std::vector<double>> signal;
        for (int ch = 0; ch < c.channels; ++ch)
            signal.push_back (randomSignal (signalLength, 20u + (unsigned) ch));
        const auto input = signal;

        runInBlocks (signal, c.blockSize,
                     [&] (double* x, int ch, int n, bool last) { engine.process (x, ch, n, last, true); });

        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_LT (largestDifference (signal[(size_t) ch],
                                          directConvolution (input[(size_t) ch], kernels[(size_t) ch], 512)),
                       engineTolerance);
        EXPECT_TRUE (engine.isReady (2, c.channels));
        EXPECT_EQ (engine.consumed(), engine.generation());
    }
}

TEST (PartitionedEngine, InactiveOutputIsTheInputDelayedByOneBlock)
{
    PartitionedEngine engine;
    engine.prepare (2);
    std::vector<std::vector<double>> signal { randomSignal (5000, 3) };
    const auto input = signal;
    runInBlocks (signal, 333, [&] (double* x, int ch, int n, bool last) { engine.process (x, ch, n, last, false); });

    for (size_t n = 0; n < input[0].size(); ++n)
        ASSERT_EQ (signal[0][n], n >= 1024 ? input[0][n - 1024] : 0.0) << n;
    EXPECT_FALSE (engine.isReady (2, 1));
}

TEST (NaturalPhaseEngine, EqualsDirectConvolutionWithoutDelay)
{
    for (const auto& c : engineCases)
    {
        SCOPED_TRACE (::testing::Message() << "block " << c.blockSize << ", channels " << c.channels);
        NaturalPhaseEngine engine;
        engine.prepare (1);
        const auto length = engine.kernelLength();

        std::vector<std::vector<float>> kernels;
        const auto bank = engine.inactiveBank();
        for (int ch = 0; ch < c.channels; ++ch)
        {
            kernels.push_back (randomKernel (length, 30u + (unsigned) ch));
            engine.loadKernel (bank, ch, kernels.back().data(), length);
        }
        KernelMetadata metadata;
        metadata.length = length;
        metadata.partitions = NaturalPhaseEngine::partitions;
        metadata.modeTag = 1;
        engine.publish (bank, metadata);
        engine.reset();

        std::vector<std::vector<double>> signal;
        for (int ch = 0; ch < c.channels; ++ch)
            signal.push_back (randomSignal (9000, 40u + (unsigned) ch));
        const auto input = signal;

        runInBlocks (signal, c.blockSize,
                     [&] (double* x, int ch, int n, bool last) { engine.process (x, ch, n, last, true); });

        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_LT (largestDifference (signal[(size_t) ch],
                                          directConvolution (input[(size_t) ch], kernels[(size_t) ch], 0)),
                       engineTolerance);
    }
}

TEST (NaturalPhaseEngine, InactiveOutputIsTheInputDelayedByTheModeLatency)
{
    for (const int d : { 1, 2, 4 })
    {
        NaturalPhaseEngine engine;
        engine.prepare (d);
        EXPECT_EQ (engine.kernelLength(), 1536 * d);
        EXPECT_EQ (engine.latency(), 320 * d);

        std::vector<std::vector<double>> signal { randomSignal (4000 * d, 5) };
        const auto input = signal;
        runInBlocks (signal, 100,
                     [&] (double* x, int ch, int n, bool last) { engine.process (x, ch, n, last, false); });
        const auto delay = (size_t) (320 * d);
        for (size_t n = 0; n < input[0].size(); ++n)
            ASSERT_EQ (signal[0][n], n >= delay ? input[0][n - delay] : 0.0) << n;
    }
}

TEST (SpectralEngine, WithoutGainsIsAnExactDelayAndGainsScaleIt)
{
    for (const auto& c : engineCases)
    {
        for (const float gain : { -1.0f, 0.5f })
        {
            SCOPED_TRACE (::testing::Message()
                          << "block " << c.blockSize << ", channels " << c.channels << ", gain " << gain);
            SpectralEngine engine;
            engine.prepare (1);
            const auto N = engine.size();
            std::vector<float> gains ((size_t) engine.bins(), gain);

            std::vector<std::vector<double>> signal;
            for (int ch = 0; ch < c.channels; ++ch)
                signal.push_back (randomSignal (6 * N, 50u + (unsigned) ch));
            const auto input = signal;

            runInBlocks (signal, c.blockSize,
                         [&] (double* x, int ch, int n, bool)
                         { engine.process (x, ch, n, gain < 0.0f ? nullptr : gains.data(), gain < 0.0f ? -1 : 1); });

            const auto scale = gain < 0.0f ? 1.0 : (double) gain;
            for (int ch = 0; ch < c.channels; ++ch)
            {
                double worst = 0.0;
                for (size_t n = 0; n < input[0].size(); ++n)
                {
                    const auto expected = n >= (size_t) N ? scale * input[(size_t) ch][n - (size_t) N] : 0.0;
                    worst = std::max (worst, std::abs (signal[(size_t) ch][n] - expected));
                }
                EXPECT_LT (worst, 1e-6);
            }
        }
    }
}

TEST (SpectralEngine, TransitionWeightsRiseFromZeroToOneOverThreeHops)
{
    SpectralEngine engine;
    engine.prepare (1);
    const auto* w = engine.transitionWeights();
    ASSERT_EQ (engine.transitionLength(), 3 * engine.hop());
    EXPECT_EQ (w[0], 0.0f);
    for (int k = 1; k < engine.transitionLength(); ++k)
        ASSERT_GE (w[k], w[k - 1] - 1e-6f);
    EXPECT_NEAR (w[engine.transitionLength() - 1], 1.0f, 1e-3f);
    // Half way through, half of the output comes from the new frames (the overlap-add is symmetric).
    EXPECT_NEAR (w[engine.transitionLength() / 2], 0.5f, 0.02f);
}

} // namespace
