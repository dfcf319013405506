// The convolvers' product sum on each instruction-set path against SpectrumMath's plain
// multiply-accumulate, for every count of partitions a group can hold and bin counts that end inside
// and outside a vector.

#include "phase/SpectrumKernels.h"
#include "phase/SpectrumMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace corvo;
using namespace corvo::phase;

TEST (SpectrumKernels, ProductSumAgreesWithMultiplyAccumulateOnEveryPath)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    constexpr int maxCount = 9;

    for (const auto bins : { 1, 7, 17, 513 })
        for (int count = 0; count <= maxCount; ++count)
        {
            SCOPED_TRACE (testing::Message() << bins << " bins, " << count << " products");
            const auto stride = (size_t) bins + 3; // the imaginary parts need not follow at once
            std::vector<std::vector<float>> a ((size_t) count), b ((size_t) count);
            std::vector<const float*> pa, pb;
            for (int j = 0; j < count; ++j)
            {
                a[(size_t) j].resize (2 * stride);
                b[(size_t) j].resize (2 * stride);
                for (size_t k = 0; k < 2 * stride; ++k)
                {
                    a[(size_t) j][k] = uniform (random);
                    b[(size_t) j][k] = uniform (random);
                }
                pa.push_back (a[(size_t) j].data());
                pb.push_back (b[(size_t) j].data());
            }
            std::vector<float> start (2 * stride);
            for (auto& v : start)
                v = uniform (random);

            auto expected = start;
            for (int j = 0; j < count; ++j)
                multiplyAccumulate (pa[(size_t) j], pb[(size_t) j], expected.data(), bins, stride);

            auto baseline = start;
            productSumFor (SimdPath::baseline) (pa.data(), pb.data(), count, baseline.data(), bins, stride);
            // Same order, one rounding per operation: the very same floats.
            for (int k = 0; k < bins; ++k)
            {
                EXPECT_EQ (baseline[(size_t) k], expected[(size_t) k]) << "re " << k;
                EXPECT_EQ (baseline[stride + (size_t) k], expected[stride + (size_t) k]) << "im " << k;
            }
            // Untouched beyond the bins.
            EXPECT_EQ (baseline[(size_t) bins], start[(size_t) bins]);

            if (! avx2Available())
                continue;
            auto fused = start;
            productSumFor (SimdPath::avx2) (pa.data(), pb.data(), count, fused.data(), bins, stride);
            // Fused multiply-adds round less often: within a few float steps of sums of size ~count.
            const auto tolerance = 4e-7f * (float) (count + 1);
            for (int k = 0; k < bins; ++k)
            {
                EXPECT_NEAR (fused[(size_t) k], expected[(size_t) k], tolerance) << "re " << k;
                EXPECT_NEAR (fused[stride + (size_t) k], expected[stride + (size_t) k], tolerance) << "im " << k;
            }
        }
}

TEST (SpectrumKernels, DotProductsAgreeWithAPlainSumOnEveryPathHoweverManyAreAskedFor)
{
    std::mt19937 random (13);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    constexpr int count = 7; // a group of four outputs and three more
    for (const auto n : { 0, 8, 128, 1024 })
    {
        SCOPED_TRACE (n);
        std::vector<double> h ((size_t) n), x ((size_t) (n + count));
        for (auto& v : h)
            v = uniform (random);
        for (auto& v : x)
            v = uniform (random);

        for (const auto path : { SimdPath::baseline, SimdPath::avx2 })
        {
            if (path == SimdPath::avx2 && ! avx2Available())
                continue;
            const auto dot = dotProductFor (path);
            std::vector<double> together ((size_t) count);
            dot (h.data(), x.data(), n, together.data(), count);
            for (int i = 0; i < count; ++i)
            {
                // Lane k mod 8, then the lanes in order: the baseline's very roundings.
                double lanes[8] = {};
                for (int k = 0; k < n; ++k)
                    lanes[k % 8] += h[(size_t) k] * x[(size_t) (i + k)];
                double expected = 0.0;
                for (const auto lane : lanes)
                    expected += lane;

                // An output computed alone is the same number as one computed with others.
                double alone = 0.0;
                dot (h.data(), x.data() + i, n, &alone, 1);
                EXPECT_EQ (together[(size_t) i], alone) << "output " << i;
                if (path == SimdPath::baseline)
                    EXPECT_EQ (alone, expected) << "output " << i;
                else
                    EXPECT_NEAR (alone, expected, 1e-13 * (n + 1)) << "output " << i;
            }
        }
    }
}
} // namespace
