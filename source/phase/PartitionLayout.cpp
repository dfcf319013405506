#include "phase/PartitionLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvo::phase
{

namespace
{
    // Measured on the reference machine (2-core Xeon VM, FFTW 3.3.10 single precision, FFTW_ESTIMATE
    // plans, see BENCHMARKS.md): one real transform, forward or inverse, in ns per point, by log2 of
    // its size from 2^8 on; and one complex multiply-add of the split-layout inner loop in ns per bin.
    // The committed wisdom's plans (RealFft) now run the transforms up to 2^15 in about half that,
    // but the model leaves out each level's fixed work around its transforms (the spectra's
    // conversions, the output ring), and fed those figures it chose a natural-phase layout at 96 kHz
    // that measured slower; these figures, which weigh a transform more, keep choosing the faster.
    constexpr double fftNanosecondsPerPoint[] = { 1.5, 1.6, 1.8, 1.8, 1.9, 2.2, 2.0, 3.1, 3.2, 3.4, 3.6 };
    constexpr int smallestTabulatedOrder = 8;
    constexpr double multiplyAddNanosecondsPerBin = 0.45;

    double fftCostPerPoint (int size) noexcept
    {
        const auto order = (int) std::lround (std::log2 ((double) size));
        const auto last = (int) std::size (fftNanosecondsPerPoint) - 1;
        return fftNanosecondsPerPoint[std::clamp (order - smallestTabulatedOrder, 0, last)];
    }

    bool isPowerOfTwo (int n) noexcept
    {
        return n > 0 && (n & (n - 1)) == 0;
    }
} // namespace

int PartitionLayout::offset (int level) const noexcept
{
    auto o = delay;
    for (int l = 0; l < level; ++l)
        o += levels[(size_t) l].size * levels[(size_t) l].count;
    return o;
}

int PartitionLayout::coverage() const noexcept
{
    return offset ((int) levels.size()) - delay;
}

bool PartitionLayout::isValid() const noexcept
{
    if (levels.empty() || ! isPowerOfTwo (tick()) || delay < tick())
        return false;
    for (size_t l = 0; l < levels.size(); ++l)
    {
        const auto& level = levels[l];
        if (! isPowerOfTwo (level.size) || level.count < 1)
            return false;
        if (l > 0 && (level.size <= levels[l - 1].size || offset ((int) l) < 2 * level.size - tick()))
            return false;
    }
    return true;
}

bool PartitionLayout::operator== (const PartitionLayout& other) const noexcept
{
    if (delay != other.delay || levels.size() != other.levels.size())
        return false;
    for (size_t l = 0; l < levels.size(); ++l)
        if (levels[l].size != other.levels[l].size || levels[l].count != other.levels[l].count)
            return false;
    return true;
}

std::vector<PartitionLayout> candidateLayouts (int kernelLength, int delay, int tick, int largestSize)
{
    std::vector<int> larger;
    for (auto size = 2 * tick; size <= largestSize; size *= 2)
        larger.push_back (size);

    std::vector<PartitionLayout> layouts;
    const auto end = delay + kernelLength; // one past the last tap's offset
    for (unsigned subset = 0; subset < (1u << larger.size()); ++subset)
    {
        std::vector<int> sizes { tick };
        for (size_t i = 0; i < larger.size(); ++i)
            if ((subset >> i) & 1u)
                sizes.push_back (larger[i]);

        PartitionLayout layout;
        layout.delay = delay;
        auto offset = delay;
        bool useful = true;
        for (size_t l = 0; l < sizes.size() && useful; ++l)
        {
            const auto size = sizes[l];
            // Just long enough for the next level to start where its spread work allows, or to the end.
            const auto until = l + 1 < sizes.size() ? std::max (offset + size, 2 * sizes[l + 1] - tick) : end;
            const auto count = std::max (1, (until - offset + size - 1) / size);
            useful = offset < end;
            layout.levels.push_back ({ size, count });
            offset += size * count;
        }
        if (useful && layout.isValid())
            layouts.push_back (layout);
    }
    return layouts;
}

double estimatedTransformCost (int size) noexcept
{
    return fftCostPerPoint (size) * size;
}

double estimatedProductCost (int bins) noexcept
{
    return multiplyAddNanosecondsPerBin * bins;
}

double estimatedCost (const PartitionLayout& layout, int kernelLength) noexcept
{
    double cost = 0.0;
    for (int l = 0; l < (int) layout.levels.size(); ++l)
    {
        const auto& level = layout.levels[(size_t) l];
        const auto first = layout.offset (l) - layout.delay;
        if (first >= kernelLength)
            break;
        const auto used = std::min (level.count, (kernelLength - first + level.size - 1) / level.size);
        const auto fftSize = 2 * level.size;
        // A forward and an inverse transform of 2N points, and `used` products of N + 1 bins, per N samples.
        cost += 2.0 * estimatedTransformCost (fftSize) / level.size;
        cost += used * estimatedProductCost (level.size + 1) / level.size;
    }
    return cost;
}

PartitionLayout choosePartitionLayout (const std::vector<int>& kernelLengths, int delay, int tick, int largestSize)
{
    const auto longest = *std::max_element (kernelLengths.begin(), kernelLengths.end());
    PartitionLayout best;
    auto bestCost = std::numeric_limits<double>::max();
    for (const auto& layout : candidateLayouts (longest, delay, tick, largestSize))
    {
        double cost = 0.0;
        for (const auto length : kernelLengths)
            cost += estimatedCost (layout, length);
        if (cost < bestCost)
        {
            bestCost = cost;
            best = layout;
        }
    }
    return best;
}

} // namespace corvo::phase
