#pragma once

#include <vector>

namespace corvo::bench
{

/** What the block times of one run come to. Times are in microseconds. */
struct BlockStatistics
{
    int numBlocks = 0;
    double meanMicros = 0.0;
    double p99Micros = 0.0; ///< 99th percentile, nearest rank
    double maxMicros = 0.0;
    double budgetMicros = 0.0; ///< the audio one block holds: the time a host has to process it
    double coreShare = 0.0; ///< meanMicros / budgetMicros: the part of one core needed to keep up
};

/** The `percent` percentile (1 to 100) of `sorted` by nearest rank: the smallest element with at least
    `percent` % of the elements at or below it. `sorted` is in ascending order and not empty. */
double nearestRankPercentile (const std::vector<double>& sorted, int percent);

/** Summarises the block times of a run of blocks of `blockSize` samples at `sampleRate`. An empty
    series gives zero times. */
BlockStatistics summariseBlockTimes (std::vector<double> blockMicros, int blockSize, double sampleRate);

} // namespace corvo::bench
