/*
 * Checks runBandCascades, which filters left and right buffers in place through every cascade pair
 * in a StereoCascadeList. Its output is compared with the product of design::cascadeResponse and
 * with a sample-by-sample processSample run. The baseline path must match bit for bit, the AVX2
 * path within 1e-10 where available, and a null right pointer must give a left-only run. Runs
 * change the cascades' states, so each comparison builds its own TwoBands or ManyBands.
 */
#include "FilterTestSignals.h"

#include "design/BandDesign.h"
#include "dsp/CascadeRunner.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace corvo
{
namespace
{
    using namespace corvo::testing;
    namespace BandType = design::BandType;
    namespace Slope = design::Slope;

    constexpr double fs = 48000.0;

    design::SectionCascade designed (int type, double f, double g, double q, int slope)
    {
        design::SectionCascade c;
        design::designBand (c, f, g, q, type, slope, fs);
        return c;
    }

    /** Two Stereo bands with different designs on the left and the right, so a swapped channel or a
        skipped cascade shows: the first pair has equal section counts (run as a pair), the second
        does not. */
    struct TwoBands
    {
        std::array<design::SectionCascade, 2> left { designed (BandType::bell, 1000.0, 6.0, 2.0, Slope::db12),
                                                     designed (BandType::lowCut, 80.0, 0.0, 0.7071, Slope::db24) };
        std::array<design::SectionCascade, 2> right { designed (BandType::notch, 3000.0, 0.0, 4.0, Slope::db12),
                                                      designed (BandType::highShelf, 8000.0, -4.0, 0.7071,
                                                                Slope::db48) };
        // The tests read results and states back through left and right after running list, so
        // runs through the list are expected to act on these arrays.
        StereoCascadeList list;

        TwoBands()
        {
            for (size_t i = 0; i < left.size(); ++i)
                list.add (left[i], right[i]);
        }
    };

    // Fixed seed 7, so reference and test runs of the same length see identical input.
    std::vector<double> noise (int length)
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        std::vector<double> x ((size_t) length);
        for (auto& v : x)
            v = dist (rng);
        return x;
    }

    // The measured response of a 65536-sample impulse at six frequencies must match each side's
    // product of responses to 1e-9. Left and right differ, so a swapped channel fails.
    TEST (CascadeRunner, TheImpulseResponseOfEachChannelIsTheProductOfItsCascadesResponses)
    {
        TwoBands bands;
        constexpr int length = 1 << 16;
        auto left = impulse (length);
        auto right = impulse (length);
        runBandCascades (bands.list, left.data(), right.data(), length);

        for (const double f : { 30.0, 100.0, 1000.0, 3000.0, 5000.0, 15000.0 })
        {
            std::complex<double> expectedLeft { 1.0 }, expectedRight { 1.0 };
            for (size_t i = 0; i < bands.left.size(); ++i)
            {
                expectedLeft *= design::cascadeResponse (bands.left[i], bands.left[i].count, f, fs);
                expectedRight *= design::cascadeResponse (bands.right[i], bands.right[i].count, f, fs);
            }

            EXPECT_LT (std::abs (measuredResponse (left, f, fs) - expectedLeft), 1e-9) << f << " Hz, left";
            EXPECT_LT (std::abs (measuredResponse (right, f, fs) - expectedRight), 1e-9) << f << " Hz, right";
        }
    }

    /** Block lengths a host may hand over in turn, repeated until the signal ends. */
    class CascadeRunnerBlocks : public ::testing::TestWithParam<std::vector<int>>
    {
    };

    // The expected output comes from processSample, band by band, for every sample. A second
    // TwoBands then runs in blocks whose sizes cycle through the parameter. The ASSERTs confirm
    // the first pair has equal section counts and the second does not.
    TEST_P (CascadeRunnerBlocks, SplitBlocksGiveTheSamplesOfASampleBySampleRun)
    {
        constexpr int length = 4000;
        const auto input = noise (length);

        TwoBands reference;
        ASSERT_EQ (reference.left[0].count, reference.right[0].count);
        ASSERT_NE (reference.left[1].count, reference.right[1].count);
        auto expectedLeft = input;
        auto expectedRight = input;
        for (int n = 0; n < length; ++n)
        {
            for (size_t i = 0; i < reference.left.size(); ++i)
            {
                expectedLeft[(size_t) n] = processSample (reference.left[i], expectedLeft[(size_t) n]);
                expectedRight[(size_t) n] = processSample (reference.right[i], expectedRight[(size_t) n]);
            }
        }

        TwoBands split;
        auto left = input;
        auto right = input;
        const auto& sizes = GetParam();
        for (int start = 0, k = 0; start < length; ++k)
        {
            // {64, 0, 1, 511} gives calls of 64, 0, 1, 511, 64, … with the last call taking only
            // what remains, and {8192} becomes one 4000-sample call.
            const auto n = std::min (sizes[(size_t) k % sizes.size()], length - start);
            runBandCascades (split.list, left.data() + start, right.data() + start, n);
            start += n;
        }

        for (int n = 0; n < length; ++n)
        {
            ASSERT_NEAR (left[(size_t) n], expectedLeft[(size_t) n], 1e-12) << "sample " << n;
            ASSERT_NEAR (right[(size_t) n], expectedRight[(size_t) n], 1e-12) << "sample " << n;
        }
    }

    INSTANTIATE_TEST_SUITE_P (HostBlockSizes, CascadeRunnerBlocks,
                              ::testing::Values (std::vector<int> { 4000 }, std::vector<int> { 1 },
                                                 std::vector<int> { 7 }, std::vector<int> { 64, 0, 1, 511 },
                                                 std::vector<int> { 8192 }));

    /** Stereo bands whose section counts make the runner's passes start and end inside bands and
        leave every short remainder, with one band whose channels differ in count in the middle. The
        left and right sections differ in every coefficient, so a swapped lane shows. */
    struct ManyBands
    {
        static constexpr int numBands = 9;
        static constexpr std::array<int, numBands> leftCounts { 1, 3, 2, 5, 2, 8, 1, 16, 6 };
        // Band 4 has 2 sections on the left and 4 on the right; the largest count is 16.
        static constexpr std::array<int, numBands> rightCounts { 1, 3, 2, 5, 4, 8, 1, 16, 6 };

        // Value-initialised, so slots beyond each count hold zeros and the 16-slot state check
        // compares zeros there.
        std::array<design::SectionCascade, numBands> left {}, right {};
        StereoCascadeList list;

        ManyBands()
        {
            for (int b = 0; b < numBands; ++b)
            {
                fill (left[(size_t) b], leftCounts[(size_t) b], b, 0);
                fill (right[(size_t) b], rightCounts[(size_t) b], b, 1);
                list.add (left[(size_t) b], right[(size_t) b]);
            }
        }

        // Frequency is 40·1.37^(3·band + k), times 1.21 on the right. Gain is +5 or −4 dB by
        // parity, plus 1.5 dB on the right, and Q cycles from 0.6 to 1.5. Band 0 section 0 is 40
        // Hz, +5 dB, Q 0.6 left and 48.4 Hz, +6.5 dB, Q 0.9 right. Band 8 section 5 reaches about
        // 370 kHz, which clampDesignFrequency brings into range.
        static void fill (design::SectionCascade& c, int count, int band, int channel)
        {
            c.count = count;
            for (int k = 0; k < count; ++k)
            {
                const auto f = 40.0 * std::pow (1.37, (double) (band * 3 + k)) * (channel == 0 ? 1.0 : 1.21);
                const auto gain = (k % 2 == 0 ? 5.0 : -4.0) + channel * 1.5;
                const auto q = 0.6 + 0.3 * (double) ((band + k + channel) % 4);
                design::designBiquad (design::BiquadType::peak, design::clampDesignFrequency (f, fs), gain, q, fs,
                                      c.sections[(size_t) k]);
            }
        }
    };

    // Compares bit patterns, which is stricter than ==: 0.0 and −0.0 differ, and a NaN matches an
    // identical NaN.
    bool sameBits (double a, double b)
    {
        std::uint64_t x = 0, y = 0;
        std::memcpy (&x, &a, sizeof (x));
        std::memcpy (&y, &b, sizeof (y));
        return x == y;
    }

    class CascadeRunnerBitExact : public ::testing::TestWithParam<std::vector<int>>
    {
    };

    // Uses ManyBands, an odd length of 3001 and the baseline path forced, so samples must equal
    // the sample-by-sample run exactly. The final loop also compares s1 and s2 of all 16 slots per
    // band and channel.
    TEST_P (CascadeRunnerBitExact, BothChannelsAndAllStatesMatchASampleBySampleRunBitForBitOnTheBaseline)
    {
        constexpr int length = 3001;
        const auto input = noise (length);

        ManyBands reference;
        auto expectedLeft = input;
        auto expectedRight = input;
        for (int n = 0; n < length; ++n)
        {
            for (int b = 0; b < ManyBands::numBands; ++b)
            {
                expectedLeft[(size_t) n] = processSample (reference.left[(size_t) b], expectedLeft[(size_t) n]);
                expectedRight[(size_t) n] = processSample (reference.right[(size_t) b], expectedRight[(size_t) n]);
            }
        }

        ManyBands blocks;
        auto left = input;
        auto right = input;
        const auto& sizes = GetParam();
        for (int start = 0, k = 0; start < length; ++k)
        {
            const auto n = std::min (sizes[(size_t) k % sizes.size()], length - start);
            runBandCascades (blocks.list, left.data() + start, right.data() + start, n, SimdPath::baseline);
            start += n;
        }

        // The AVX2 path rounds once per multiply-add: the same samples to far below float precision.
        if (avx2Available())
        {
            // A third copy runs on SimdPath::avx2 with the same block sizes and is held only to
            // 1e-10.
            ManyBands fused;
            auto fusedLeft = input;
            auto fusedRight = input;
            for (int start = 0, k = 0; start < length; ++k)
            {
                const auto n = std::min (sizes[(size_t) k % sizes.size()], length - start);
                runBandCascades (fused.list, fusedLeft.data() + start, fusedRight.data() + start, n, SimdPath::avx2);
                start += n;
            }
            for (int n = 0; n < length; ++n)
            {
                ASSERT_NEAR (fusedLeft[(size_t) n], expectedLeft[(size_t) n], 1.0e-10) << "AVX2, left sample " << n;
                ASSERT_NEAR (fusedRight[(size_t) n], expectedRight[(size_t) n], 1.0e-10) << "AVX2, right sample " << n;
            }
        }

        for (int n = 0; n < length; ++n)
        {
            ASSERT_TRUE (sameBits (left[(size_t) n], expectedLeft[(size_t) n]))
                << "left sample " << n << ": " << left[(size_t) n] << " vs " << expectedLeft[(size_t) n];
            ASSERT_TRUE (sameBits (right[(size_t) n], expectedRight[(size_t) n]))
                << "right sample " << n << ": " << right[(size_t) n] << " vs " << expectedRight[(size_t) n];
        }

        for (int b = 0; b < ManyBands::numBands; ++b)
        {
            for (int k = 0; k < 16; ++k)
            {
                for (const auto* side : { &blocks.left, &blocks.right })
                {
                    const auto& got = (*side)[(size_t) b].sections[(size_t) k];
                    const auto& want =
                        (side == &blocks.left ? reference.left : reference.right)[(size_t) b].sections[(size_t) k];
                    EXPECT_TRUE (sameBits (got.s1, want.s1) && sameBits (got.s2, want.s2))
                        << "band " << b << " section " << k << (side == &blocks.left ? " left" : " right");
                }
            }
        }
    }

    // Zero-length, single-sample and uneven block sizes put block edges at many different sample
    // positions.
    INSTANTIATE_TEST_SUITE_P (HostBlockSizes, CascadeRunnerBitExact,
                              ::testing::Values (std::vector<int> { 3001 }, std::vector<int> { 512 },
                                                 std::vector<int> { 1 }, std::vector<int> { 0, 1, 7, 64, 3 },
                                                 std::vector<int> { 63, 0, 129, 1, 2 }));

    // The same input runs once as a baseline stereo pair and once with a null right pointer. The
    // left outputs must be identical, and the left-only list's right cascades must keep zeroed
    // states.
    TEST (CascadeRunner, ARightChannelOfNoneRunsTheLeftCascadesOnly)
    {
        TwoBands withRight, withoutRight;
        const auto input = noise (256);
        auto left = input, right = input, alone = input;

        // One channel runs each section on its own, which is bit for bit the baseline's pairs.
        runBandCascades (withRight.list, left.data(), right.data(), 256, SimdPath::baseline);
        runBandCascades (withoutRight.list, alone.data(), nullptr, 256);

        EXPECT_EQ (alone, left);
        EXPECT_TRUE (statesCleared (withoutRight.right[0]) && statesCleared (withoutRight.right[1]));
    }

} // namespace
} // namespace corvo
