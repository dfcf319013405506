// The polyphase half-band chains against the plain reference and against the framework's oversampler
// with the same stages, on every kernel path this machine can run: bit for bit, over whole blocks,
// blocks split at odd sizes and single samples, in stereo and mono.

#include "dsp/HalfBandChain.h"
#include "dsp/HalfBandReference.h"
#include "dsp/SaturationOversampling.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace corvo
{
namespace
{
    // The largest block the chains and the framework are prepared for. The split pattern's longest
    // block, 511, stays under it.
    constexpr int maximumBlock = 512;

    /** The amplifier's 2x stage (the framework's maximum-quality first stage). */
    const std::vector<HalfBandStageSpec> amplifierStages { { 0.05f, -90.0f, 0.06f, -75.0f } };

    // Baseline always, and AVX2 only when the CPU reports it, so the test runs anywhere and covers
    // both kernels where it can.
    std::vector<SimdPath> runnablePaths()
    {
        std::vector<SimdPath> paths { SimdPath::baseline };
        if (avx2Available())
            paths.push_back (SimdPath::avx2);
        return paths;
    }

    /** Block lengths to cut a signal into: whole blocks, odd splits, single samples. */
    const std::vector<std::pair<std::string, std::vector<int>>> blockPatterns {
        { "whole", { maximumBlock } },
        { "split", { 1, 7, 33, 100, 2, 511, 3, 64 } },
        { "single", { 1 } },
    };

    // Uniform noise in [-1, 1) from a fixed seed, so each channel's input repeats from run to run
    // and the two seeds give different channels.
    template <typename T>
    std::vector<T> noise (int length, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<T> uniform ((T) -1, (T) 1);
        std::vector<T> x ((size_t) length);
        for (auto& v : x)
            v = uniform (random);
        return x;
    }

    /** Something non-linear to do at the high rate, so that the way down sees more than the way up made. */
    template <typename T>
    T bend (T x)
    {
        // Examples: bend(0.5) = 0.25 - 0.125 = 0.125 and bend(-1) = -1 + 0.25 = -0.75.
        return x * std::abs (x) - (T) 0.25 * x;
    }

    /** Runs `input` (two channels) through up, bend and down in blocks; returns the oversampled frames
        and the output of each channel. */
    template <typename T>
    struct Run
    {
        // Left and right values alternate frame by frame, the one layout all three runners produce
        // so they can be compared index by index.
        std::vector<T> oversampled; // interleaved frames
        std::vector<T> output[2];
    };

    template <typename T>
    Run<T> runChain (HalfBandChain<T>& chain, const std::vector<T> (&input)[2], int channels,
                     const std::vector<int>& sizes)
    {
        Run<T> run;
        const auto length = (int) input[0].size();
        for (auto& o : run.output)
            o.assign ((size_t) length, T());

        // Block sizes cycle through `sizes`, and the last block is cut at the signal's end. For
        // 1500 samples and the split pattern, one cycle sums to 721; after two cycles (1442) come
        // 1, 7 and 33, then 100 is cut to 17.
        for (int start = 0, i = 0; start < length; ++i)
        {
            const auto n = std::min (sizes[(size_t) i % sizes.size()], length - start);
            const T* in[2] = { input[0].data() + start, input[1].data() + start };
            auto* up = chain.processUp (in, channels, n);
            // The chain's high-rate buffer holds 2 * n * factor values, two lanes per frame even
            // in mono. Each value is recorded before bend rewrites it in place, so processDown
            // reads the bent signal.
            for (int j = 0; j < 2 * n * chain.factor(); ++j)
            {
                run.oversampled.push_back (up[j]);
                up[j] = bend (up[j]);
            }
            T* out[2] = { run.output[0].data() + start, run.output[1].data() + start };
            chain.processDown (out, channels, n);
            start += n;
        }
        return run;
    }

    template <typename T>
    Run<T> runReference (const std::vector<HalfBandStageSpec>& stages, bool integerLatency,
                         const std::vector<T> (&input)[2], int channels)
    {
        // The reference processes each channel's whole signal at once, so block boundaries cannot
        // affect it. That makes it the yardstick for every blocking pattern.
        HalfBandReference<T> reference (stages, 2, integerLatency);
        Run<T> run;
        std::vector<T> up[2];
        for (int c = 0; c < 2; ++c)
            up[c] = reference.up (c, input[channels > 1 ? c : 0]);
        // Interleaved in the same left-right order as runChain records, before bending each value
        // in place.
        for (size_t j = 0; j < up[0].size(); ++j)
            for (int c = 0; c < 2; ++c)
            {
                run.oversampled.push_back (up[c][j]);
                up[c][j] = bend (up[c][j]);
            }
        // Only the used channels are brought down. In mono output[1] stays empty, and expectSame
        // compares channel 0 alone.
        for (int c = 0; c < channels; ++c)
            run.output[c] = reference.down (c, up[c]);
        return run;
    }

    /** The framework's oversampler over the same blocks. */
    template <typename T>
    Run<T> runFramework (juce::dsp::Oversampling<T>& os, const std::vector<T> (&input)[2], int channels,
                         const std::vector<int>& sizes)
    {
        Run<T> run;
        const auto length = (int) input[0].size();
        // The framework works in place, so the output buffers start as copies of the input.
        // processSamplesUp reads them, and processSamplesDown overwrites them with the result.
        for (auto& o : run.output)
            o.assign (input[0].begin(), input[0].end());
        run.output[1] = input[1];

        for (int start = 0, i = 0; start < length; ++i)
        {
            const auto n = std::min (sizes[(size_t) i % sizes.size()], length - start);
            T* io[2] = { run.output[0].data() + start, run.output[1].data() + start };
            // An AudioBlock over the first `channels` in-place buffers, n samples long, starting
            // at `start`.
            juce::dsp::AudioBlock<T> block (io, (size_t) channels, (size_t) n);
            auto up = os.processSamplesUp (block);
            // A mono block fills the left lane only; the chain's right lane repeats it.
            for (size_t j = 0; j < up.getNumSamples(); ++j)
                for (int c = 0; c < 2; ++c)
                    run.oversampled.push_back (up.getChannelPointer ((size_t) (channels > 1 ? c : 0))[j]);
            // Only real channels are bent. The mono right lane recorded above is the left value
            // taken before bending, as in the chain.
            for (int c = 0; c < channels; ++c)
                for (size_t j = 0; j < up.getNumSamples(); ++j)
                    up.getChannelPointer ((size_t) c)[j] = bend (up.getChannelPointer ((size_t) c)[j]);
            os.processSamplesDown (block);
            start += n;
        }
        return run;
    }

    template <typename T>
    void expectSame (const Run<T>& actual, const Run<T>& expected, int channels, const std::string& what)
    {
        // Equality is exact throughout, for the oversampled values and for the outputs. ASSERT_EQ
        // leaves this helper at the first difference, so a failure names one index instead of
        // flooding the log.
        ASSERT_EQ (actual.oversampled.size(), expected.oversampled.size()) << what;
        for (size_t j = 0; j < actual.oversampled.size(); ++j)
            ASSERT_EQ (actual.oversampled[j], expected.oversampled[j]) << what << ", oversampled value " << j;
        for (int c = 0; c < channels; ++c)
            for (size_t k = 0; k < actual.output[c].size(); ++k)
                ASSERT_EQ (actual.output[c][k], expected.output[c][k]) << what << ", channel " << c << ", sample " << k;
    }

    struct ChainCase
    {
        std::string name;
        int stages; // saturation chains; 0: the amplifier's double-precision 2x
    };

    // The 4x and 8x cases are the saturation chains with 2 and 3 stages. The amplifier case uses
    // its own single-stage double-precision design.
    const std::vector<ChainCase> chainCases { { "4x", 2 }, { "8x", 3 }, { "amplifier 2x", 0 } };

    template <typename T>
    void checkAgainstReferenceAndFramework (const std::vector<HalfBandStageSpec>& stages, bool integerLatency,
                                            std::unique_ptr<juce::dsp::Oversampling<T>> framework,
                                            const std::string& name)
    {
        // With 1500 samples, the whole (512) and split (721 per cycle) patterns both end on a
        // cut-short block.
        constexpr int length = 1500;
        const std::vector<T> input[2] = { noise<T> (length, 1), noise<T> (length, 2) };

        for (const auto path : runnablePaths())
            for (const auto& [patternName, sizes] : blockPatterns)
                for (int channels = 1; channels <= 2; ++channels)
                {
                    const auto what = name + ", " + simdPathName (path) + ", " + patternName + ", " +
                                      std::to_string (channels) + " channel(s)";
                    // A fresh chain for each combination, so no state carries over between paths,
                    // patterns or channel counts. The shared framework object is initialised again
                    // before each comparison.
                    HalfBandChain<T> chain;
                    chain.prepare (stages, maximumBlock, integerLatency, path);
                    const auto fast = runChain (chain, input, channels, sizes);
                    expectSame (fast, runReference (stages, integerLatency, input, channels), channels,
                                what + " against the reference");

                    framework->initProcessing ((size_t) maximumBlock);
                    // Besides the samples, the reported latency and oversampling factor must agree
                    // with the framework's.
                    EXPECT_EQ (chain.latency(), framework->getLatencyInSamples()) << what;
                    EXPECT_EQ (chain.factor(), (int) framework->getOversamplingFactor()) << what;
                    expectSame (fast, runFramework (*framework, input, channels, sizes), channels,
                                what + " against the framework");
                }
    }

    TEST (HalfBandChain, MatchesTheReferenceAndTheFrameworkBitForBitOnEveryPathAndBlocking)
    {
        for (const auto& chainCase : chainCases)
        {
            if (chainCase.stages > 0)
            {
                // Saturation chains run in float with integer latency, against the framework chain
                // the saturation code itself builds.
                checkAgainstReferenceAndFramework<float> (SaturationOversampling::stageSpecs (chainCase.stages), true,
                                                          SaturationOversampling::makeChain (chainCase.stages),
                                                          chainCase.name);
                continue;
            }
            using Oversampler = juce::dsp::Oversampling<double>;
            // The amplifier case runs in double without integer latency. The framework is built
            // with 2 channels, a factor of 2^1, the equiripple half-band FIR and maximum quality,
            // to match amplifierStages.
            checkAgainstReferenceAndFramework<double> (
                amplifierStages, false,
                std::make_unique<Oversampler> (2, 1, Oversampler::filterHalfBandFIREquiripple, true, false),
                chainCase.name);
        }
    }

    TEST (HalfBandChain, KeepsEveryNonZeroTapOfTheFrameworkDesign)
    {
        // The polyphase form rests on the design's shape: symmetric, zeros at every other tap beside the
        // centre. Were a design to break it, the stored taps would no longer be the whole filter.
        for (const auto& spec : SaturationOversampling::stageSpecs (3))
            for (const auto& [width, stopDb] : { std::pair { spec.transitionUp, spec.stopBandUpDb },
                                                 std::pair { spec.transitionDown, spec.stopBandDownDb } })
            {
                // The framework's own half-band design for this stage and direction, whose every
                // tap the stored form must reproduce.
                const auto fir =
                    juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (width, stopDb);
                const auto* h = fir->getRawCoefficients();
                const auto order = (int) fir->getFilterOrder();
                const auto taps = HalfBandTaps<float>::design (width, stopDb);

                ASSERT_EQ (taps.order(), order);
                for (int k = 0; k <= order; ++k)
                {
                    // Taps are symmetric, so tap k is read through its mirror min(k, order - k).
                    // For order 10, tap 5 is the centre, tap 8 mirrors to 2 (even) and must equal
                    // outer[1], and tap 7 mirrors to 3 (odd) and must be exactly 0.
                    const auto mirrored = std::min (k, order - k);
                    const auto expected = k == order / 2      ? taps.centre
                                          : mirrored % 2 == 0 ? taps.outer[(size_t) mirrored / 2]
                                                              : 0.0f;
                    EXPECT_EQ (h[k], expected) << "tap " << k << " of order " << order;
                }
            }
    }

    TEST (HalfBandChain, ResetStartsFromSilenceAgain)
    {
        constexpr int length = 300;
        const std::vector<float> input[2] = { noise<float> (length, 3), noise<float> (length, 4) };
        const auto stages = SaturationOversampling::stageSpecs (3);

        for (const auto path : runnablePaths())
        {
            HalfBandChain<float> fresh, used;
            fresh.prepare (stages, maximumBlock, true, path);
            used.prepare (stages, maximumBlock, true, path);
            // 300 samples in blocks of 77 leave state in every stage. After reset, the same run
            // must match a never-used chain bit for bit.
            runChain (used, input, 2, { 77 });
            used.reset();
            expectSame (runChain (used, input, 2, { 77 }), runChain (fresh, input, 2, { 77 }), 2, simdPathName (path));
        }
    }
} // namespace
} // namespace corvo
