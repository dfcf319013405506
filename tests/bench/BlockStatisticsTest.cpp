#include "BlockStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace corvo::bench
{
namespace
{
    std::vector<double> shuffled (std::vector<double> values)
    {
        std::mt19937 generator (7);
        std::shuffle (values.begin(), values.end(), generator);
        return values;
    }

    TEST (BlockStatistics, SummarisesAKnownSeriesInAnyOrder)
    {
        // 1, 2, ..., 100 us: mean 50.5, 99th percentile 99 (99 of the 100 are at or below it), longest
        // 100. Blocks of 480 samples at 48 kHz last 10 ms, so the mean needs 0.505 % of a core.
        std::vector<double> series (100);
        std::iota (series.begin(), series.end(), 1.0);

        const auto stats = summariseBlockTimes (shuffled (series), 480, 48000.0);

        EXPECT_EQ (stats.numBlocks, 100);
        EXPECT_DOUBLE_EQ (stats.meanMicros, 50.5);
        EXPECT_DOUBLE_EQ (stats.p99Micros, 99.0);
        EXPECT_DOUBLE_EQ (stats.maxMicros, 100.0);
        EXPECT_DOUBLE_EQ (stats.budgetMicros, 10000.0);
        EXPECT_DOUBLE_EQ (stats.coreShare, 0.00505);
    }

    TEST (BlockStatistics, P99SeparatesTheSlowestOnePercent)
    {
        // Of 1000 blocks, 10 slow ones are the slowest 1 %: the 99th percentile is still a fast block.
        // An 11th slow block reaches rank 990, and the percentile with it.
        for (const auto& [slowBlocks, expectedP99] : { std::pair { 10, 2.0 }, std::pair { 11, 500.0 } })
        {
            SCOPED_TRACE (slowBlocks);
            std::vector<double> series (1000, 2.0);
            std::fill_n (series.begin(), slowBlocks, 500.0);

            const auto stats = summariseBlockTimes (shuffled (series), 64, 48000.0);

            EXPECT_DOUBLE_EQ (stats.p99Micros, expectedP99);
            EXPECT_DOUBLE_EQ (stats.meanMicros, (slowBlocks * 500.0 + (1000 - slowBlocks) * 2.0) / 1000.0);
            EXPECT_DOUBLE_EQ (stats.budgetMicros, 64.0 / 48000.0 * 1.0e6);
        }
    }

    TEST (BlockStatistics, NearestRankOfShortSeries)
    {
        struct Case
        {
            std::vector<double> sorted;
            int percent;
            double expected;
        };

        const Case cases[] = {
            { { 1, 2, 3, 4 }, 50, 2 }, // rank 2
            { { 1, 2, 3, 4, 5 }, 50, 3 }, // rank ceil(2.5) = 3
            { { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, 99, 10 }, // rank ceil(9.9): with few blocks, the longest
            { { 7 }, 99, 7 },
            { { 1, 2, 3 }, 100, 3 },
            { { 1, 2, 3 }, 1, 1 },
        };

        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ (nearestRankPercentile (c.sorted, c.percent), c.expected);
    }

    TEST (BlockStatistics, EmptySeriesHasABudgetAndNoTimes)
    {
        const auto stats = summariseBlockTimes ({}, 512, 44100.0);

        EXPECT_EQ (stats.numBlocks, 0);
        EXPECT_EQ (stats.meanMicros, 0.0);
        EXPECT_EQ (stats.p99Micros, 0.0);
        EXPECT_EQ (stats.coreShare, 0.0);
        EXPECT_NEAR (stats.budgetMicros, 11609.977, 0.001);
    }
} // namespace
} // namespace corvo::bench
