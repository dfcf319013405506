#include "BenchOptions.h"

#include <cmath>

namespace corvo::bench
{

namespace
{
    /** Enough blocks for any plug-in to have run its first-block paths (allocations on first use,
        lazily built tables) before the clock starts, even with a very short warm-up at large blocks. */
    constexpr int minWarmupBlocks = 8;

    /** Audio the output level is measured over: long enough for noise to average out. */
    constexpr double levelSeconds = 0.5;

    int blocksFor (double seconds, double sampleRate, int blockSize)
    {
        return (int) std::ceil (seconds * sampleRate / blockSize);
    }
} // namespace

int BenchOptions::measuredBlocks() const noexcept
{
    return blocksFor (seconds, sampleRate, blockSize);
}

int BenchOptions::warmupBlocks() const noexcept
{
    return juce::jmax (minWarmupBlocks, blocksFor (warmupSeconds, sampleRate, blockSize));
}

int BenchOptions::levelBlocks() const noexcept
{
    return juce::jmax (minWarmupBlocks, blocksFor (levelSeconds, sampleRate, blockSize));
}

} // namespace corvo::bench
