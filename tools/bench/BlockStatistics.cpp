/*
 * Reduces a run's per-block times to a mean, a nearest-rank 99th percentile, a maximum and a share
 * of the real-time budget, sorting the times once for all of them.
 */
#include "BlockStatistics.h"

#include <algorithm>
#include <numeric>

namespace corvo::bench
{

namespace
{
    constexpr double microsPerSecond = 1.0e6;
    constexpr int p99 = 99;
    constexpr unsigned long long hundred = 100;
} // namespace

double nearestRankPercentile (const std::vector<double>& sorted, int percent)
{
    // Rank ceil(percent * n / 100), 1-based, in integers so that no rounding moves it.
    const auto n = (unsigned long long) sorted.size();
    // With n = 938 and 99 %, (99 × 938 + 99) / 100 = 929, so the result is the 929th smallest
    // time, at index 928. The clamp keeps a rank of 0 (percent 0) on the first element.
    const auto rank = ((unsigned long long) percent * n + hundred - 1) / hundred;
    return sorted[(size_t) std::clamp<unsigned long long> (rank, 1, n) - 1];
}

BlockStatistics summariseBlockTimes (std::vector<double> blockMicros, int blockSize, double sampleRate)
{
    BlockStatistics stats;
    stats.numBlocks = (int) blockMicros.size();
    // At 512 samples and 48000 Hz the budget is 10666.7 µs. It is set even when no block was
    // timed.
    stats.budgetMicros = blockSize * microsPerSecond / sampleRate;

    if (blockMicros.empty())
        return stats;

    std::sort (blockMicros.begin(), blockMicros.end());
    stats.meanMicros = std::accumulate (blockMicros.begin(), blockMicros.end(), 0.0) / (double) blockMicros.size();
    stats.p99Micros = nearestRankPercentile (blockMicros, p99);
    stats.maxMicros = blockMicros.back();
    stats.coreShare = stats.meanMicros / stats.budgetMicros;
    return stats;
}

} // namespace corvo::bench
