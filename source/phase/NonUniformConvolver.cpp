#include "phase/NonUniformConvolver.h"

#include "phase/SpectrumMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

namespace corvo::phase
{

namespace
{
    int nextPowerOfTwo (int n) noexcept
    {
        int p = 1;
        while (p < n)
            p *= 2;
        return p;
    }

    std::int64_t floorDivide (std::int64_t a, std::int64_t b) noexcept
    {
        const auto q = a / b;
        return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
    }

    /** One level of one channel, as the schedule sees it. */
    struct Periodic
    {
        int ticksPerPeriod = 1;
        double transformCost = 0.0; // each of the two transforms
        double productCost = 0.0; // each partition's multiply-add
        int products = 0; // partitions per period
    };

    /** Plans the work of every level of every channel over the ticks (a host block runs one tick of
        every channel, so their work adds up on the same block), entry by entry, each onto the ticks
        least loaded by the entries placed before it, by estimated cost:
        - the phase of its period, where its two transforms (first and last tick of the period) land;
        - then, one partition at a time, the tick of its period on which that partition's multiply-add
          runs (any: the forward transform runs first in the period's first tick and the inverse
          last in its last one).
        Returns each entry's phase and, per step of its period, the partitions summed by its end. */
    std::vector<int> planSchedule (const std::vector<Periodic>& entries, std::vector<std::vector<int>>& targets)
    {
        int span = 1;
        for (const auto& e : entries)
            span = std::max (span, e.ticksPerPeriod);
        std::vector<double> load ((size_t) span, 0.0);
        // Periods divide the span (powers of two): step s of a period falls on every tick t with
        // (t - phase) mod m == s.
        const auto loadOfStep = [&] (int m, int phase, int step)
        {
            double total = 0.0;
            for (int t = 0; t < span; ++t)
                if (((t - phase) % m + m) % m == step)
                    total += load[(size_t) t];
            return total;
        };
        const auto addToStep = [&] (int m, int phase, int step, double cost)
        {
            for (int t = 0; t < span; ++t)
                if (((t - phase) % m + m) % m == step)
                    load[(size_t) t] += cost;
        };

        std::vector<int> phases (entries.size(), 0);
        targets.assign (entries.size(), {});
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& e = entries[i];
            const auto m = e.ticksPerPeriod;
            auto best = 0;
            auto bestLoad = 0.0;
            for (int phase = 0; phase < m; ++phase)
            {
                const auto candidate = loadOfStep (m, phase, 0) + loadOfStep (m, phase, m - 1);
                if (phase == 0 || candidate < bestLoad)
                {
                    bestLoad = candidate;
                    best = phase;
                }
            }
            phases[i] = best;
            addToStep (m, best, 0, e.transformCost);
            addToStep (m, best, m - 1, e.transformCost);

            std::vector<int> perStep ((size_t) m, 0);
            for (int j = 0; j < e.products; ++j)
            {
                auto step = 0;
                for (int s = 1; s < m; ++s)
                    if (loadOfStep (m, best, s) < loadOfStep (m, best, step))
                        step = s;
                ++perStep[(size_t) step];
                addToStep (m, best, step, e.productCost);
            }
            targets[i].assign ((size_t) m, 0);
            for (int s = 0, sum = 0; s < m; ++s)
                targets[i][(size_t) s] = sum += perStep[(size_t) s];
        }
        return phases;
    }
} // namespace

void NonUniformConvolver::prepare (const PartitionLayout& layout, int channels)
{
    shape = layout;
    T = layout.tick();
    productSum = productSumFor (activeSimdPath());
    levels.clear();
    ffts.clear();

    int maxSize = T, furthest = 0;
    kernelFloats = 0;
    partitionCount = 0;
    for (int l = 0; l < (int) layout.levels.size(); ++l)
    {
        Level level;
        level.size = layout.levels[(size_t) l].size;
        level.count = layout.levels[(size_t) l].count;
        level.offset = layout.offset (l);
        level.first = level.offset - layout.delay;
        level.ticksPerPeriod = level.size / T;
        // The delay line serves the period being summed and, when a lane is rebuilt, every finished
        // period whose output has not all been played yet (fewer than offset / size of them).
        level.slots = level.count + (level.offset + level.size - 1) / level.size + 2;
        level.bins = level.size + 1;
        level.binStride = alignedStride ((size_t) level.bins);
        level.stride = 2 * level.binStride;
        level.kernelOffset = kernelFloats;
        kernelFloats += (size_t) level.count * level.stride;
        level.firstPartition = partitionCount;
        partitionCount += level.count;
        ffts.push_back (std::make_unique<RealFft> (2 * level.size));
        level.fft = ffts.back().get();
        levels.push_back (level);

        maxSize = std::max (maxSize, level.size);
        furthest = std::max (furthest, level.offset);
    }

    // Level by level, each channel's work after the one before it.
    std::vector<Periodic> entries;
    for (const auto& level : levels)
        for (int c = 0; c < channels; ++c)
            entries.push_back ({ level.ticksPerPeriod, estimatedTransformCost (2 * level.size),
                                 estimatedProductCost (level.bins), level.count });
    std::vector<std::vector<int>> targets;
    const auto phases = planSchedule (entries, targets);

    ringLength = nextPowerOfTwo (furthest + maxSize + T);
    // Long enough for the first level's transforms to be made on demand: a period's input window
    // ends at most slots + 1 periods back and is two partitions long.
    historyLength = nextPowerOfTwo (std::max (2 * maxSize, levels.empty() ? 0 : (levels.front().slots + 3) * T));
    for (auto& level : levels)
        level.onDemand = (level.slots + 3) * level.size <= historyLength;

    for (auto& bank : kernels)
    {
        bank.resize ((size_t) channels);
        for (auto& kernel : bank)
        {
            kernel.spectra = allocateFloats (kernelFloats);
            kernel.used.assign (levels.size(), 0);
            kernel.skipped.assign ((size_t) partitionCount, 1);
        }
    }

    state.resize ((size_t) channels);
    for (int c = 0; c < channels; ++c)
    {
        auto& cs = state[(size_t) c];
        cs.phases.assign (levels.size(), 0);
        cs.targets.assign (levels.size(), {});
        for (size_t l = 0; l < levels.size(); ++l)
        {
            cs.phases[l] = phases[l * (size_t) channels + (size_t) c];
            cs.targets[l] = targets[l * (size_t) channels + (size_t) c];
        }
        cs.storedFrom.assign (levels.size(), 0);
        cs.storedTo.assign (levels.size(), 0);
        cs.history = allocateFloats ((size_t) historyLength);
        cs.delayLines.clear();
        for (const auto& level : levels)
            cs.delayLines.push_back (allocateFloats ((size_t) level.slots * level.stride));
        for (auto& lane : cs.lanes)
        {
            lane.ring = allocateFloats ((size_t) ringLength);
            lane.sums.clear();
            for (const auto& level : levels)
                lane.sums.push_back (allocateFloats (level.stride));
            lane.done.assign (levels.size(), 0);
            lane.convolves.assign (levels.size(), 0);
        }
    }

    timeWork = allocateFloats ((size_t) (2 * maxSize));
    interleaved = allocateFloats ((size_t) (2 * maxSize + 2));
    scratchSum = allocateFloats (2 * alignedStride ((size_t) (maxSize + 1)));
    loaderTime = allocateFloats ((size_t) (2 * maxSize));
    loaderSpectrum = allocateFloats ((size_t) (2 * maxSize + 2));
    loaderNorms.assign ((size_t) partitionCount, 0.0);
    loaderOrder.assign ((size_t) partitionCount, 0);
    reset();
}

void NonUniformConvolver::reset() noexcept
{
    for (auto& cs : state)
    {
        std::memset (cs.history.get(), 0, sizeof (float) * (size_t) historyLength);
        for (size_t l = 0; l < levels.size(); ++l)
            std::memset (cs.delayLines[l].get(), 0, sizeof (float) * (size_t) levels[l].slots * levels[l].stride);
        for (auto& lane : cs.lanes)
        {
            lane.tag = -1;
            lane.ranThisTick = false;
        }
        cs.ticks = 0;
        // The cleared delay lines hold every period so far: silence.
        for (int l = 0; l < (int) levels.size(); ++l)
        {
            cs.storedFrom[(size_t) l] = std::numeric_limits<std::int64_t>::min() / 2;
            cs.storedTo[(size_t) l] = periodOf (cs, l);
        }
    }
}

void NonUniformConvolver::forgetKernels() noexcept
{
    for (auto& bank : kernels)
        for (auto& kernel : bank)
            std::fill (kernel.used.begin(), kernel.used.end(), 0);
}

const float* NonUniformConvolver::partition (const Kernel& kernel, int level, int index) const noexcept
{
    const auto& lv = levels[(size_t) level];
    return kernel.spectra.get() + lv.kernelOffset + (size_t) index * lv.stride;
}

void NonUniformConvolver::loadKernel (int bank, int channel, const float* taps, int length) noexcept
{
    auto& kernel = kernels[(size_t) bank][(size_t) channel];

    // Each partition's sum of tap magnitudes (0 past the kernel's end), and the whole kernel's.
    double total = 0.0;
    for (const auto& level : levels)
        for (int j = 0; j < level.count; ++j)
        {
            const auto first = level.first + j * level.size;
            const auto last = std::min (first + level.size, length);
            // In four partial sums, so the additions do not wait on each other.
            double sums[4] = {};
            auto k = first;
            for (; k + 4 <= last; k += 4)
                for (int lane = 0; lane < 4; ++lane)
                    sums[lane] += std::abs ((double) taps[k + lane]);
            for (; k < last; ++k)
                sums[0] += std::abs ((double) taps[k]);
            const auto norm = (sums[0] + sums[1]) + (sums[2] + sums[3]);
            // A NaN tap makes its partition count as large as can be.
            loaderNorms[(size_t) (level.firstPartition + j)] = std::isnan (norm) ? HUGE_VAL : norm;
            total += norm;
        }

    // The smallest partitions, while together within the share of a finite total.
    std::iota (loaderOrder.begin(), loaderOrder.end(), 0);
    std::sort (loaderOrder.begin(), loaderOrder.end(),
               [this] (int a, int b)
               {
                   const auto x = loaderNorms[(size_t) a], y = loaderNorms[(size_t) b];
                   return x < y || (! (y < x) && a < b);
               });
    std::fill (kernel.skipped.begin(), kernel.skipped.end(), 0);
    const auto budget = std::isfinite (total) ? negligibleShare * total : 0.0;
    auto spent = 0.0;
    for (const auto index : loaderOrder)
    {
        const auto norm = loaderNorms[(size_t) index];
        if (spent + norm > budget)
            break;
        spent += norm;
        kernel.skipped[(size_t) index] = 1;
    }

    for (int l = 0; l < (int) levels.size(); ++l)
    {
        const auto& level = levels[(size_t) l];
        const auto fftSize = 2 * level.size;
        // FFTW's transform pair scales by the FFT size; the kernel takes the 1/size back out.
        const auto scale = 1.0f / (float) fftSize;
        const auto* skipped = kernel.skipped.data() + level.firstPartition;
        auto used = level.count;
        while (used > 0 && skipped[used - 1] != 0)
            --used;
        kernel.used[(size_t) l] = used;

        for (int j = 0; j < level.count; ++j)
        {
            auto* spectrum = kernel.spectra.get() + level.kernelOffset + (size_t) j * level.stride;
            if (skipped[j] != 0)
            {
                std::memset (spectrum, 0, sizeof (float) * level.stride);
                continue;
            }
            auto* time = loaderTime.get();
            std::fill (time, time + fftSize, 0.0f);
            const auto first = level.first + j * level.size;
            const auto n = std::min (level.size, length - first);
            for (int k = 0; k < n; ++k)
                time[k] = taps[first + k] * scale;
            level.fft->forward (time, loaderSpectrum.get());
            splitSpectrum (loaderSpectrum.get(), spectrum, level.bins, level.binStride);
        }
    }
}

int NonUniformConvolver::convolvedPartitions (int bank, int channel) const noexcept
{
    const auto& kernel = kernels[(size_t) bank][(size_t) channel];
    auto count = 0;
    for (size_t l = 0; l < levels.size(); ++l)
        for (int j = 0; j < kernel.used[l]; ++j)
            count += kernel.skipped[(size_t) (levels[l].firstPartition + j)] == 0 ? 1 : 0;
    return count;
}

std::vector<float> NonUniformConvolver::kernelTaps (int bank, int channel, int length) const
{
    const auto& kernel = kernels[(size_t) bank][(size_t) channel];
    std::vector<float> taps ((size_t) std::max (0, length), 0.0f);
    for (int l = 0; l < (int) levels.size(); ++l)
    {
        const auto& level = levels[(size_t) l];
        auto spectrum = allocateFloats ((size_t) (2 * level.size + 2));
        auto time = allocateFloats ((size_t) (2 * level.size));
        for (int j = 0; j < level.count; ++j)
        {
            interleaveSpectrum (partition (kernel, l, j), spectrum.get(), level.bins, level.binStride);
            level.fft->inverse (spectrum.get(), time.get());
            for (int k = 0; k < level.size; ++k)
            {
                const auto tap = level.first + j * level.size + k;
                if (tap < length)
                    taps[(size_t) tap] = time[(size_t) k];
            }
        }
    }
    return taps;
}

int NonUniformConvolver::stepOf (const Channel& cs, int level) const noexcept
{
    const auto m = levels[(size_t) level].ticksPerPeriod;
    return (int) (((cs.ticks - cs.phases[(size_t) level]) % m + m) % m);
}

std::int64_t NonUniformConvolver::periodOf (const Channel& cs, int level) const noexcept
{
    return floorDivide (cs.ticks - cs.phases[(size_t) level], levels[(size_t) level].ticksPerPeriod);
}

const float* NonUniformConvolver::delayLineSlot (const Channel& cs, int level, std::int64_t period) const noexcept
{
    const auto& lv = levels[(size_t) level];
    const auto slot = (size_t) (((period % lv.slots) + lv.slots) % lv.slots);
    return cs.delayLines[(size_t) level].get() + slot * lv.stride;
}

float* NonUniformConvolver::delayLineSlot (Channel& cs, int level, std::int64_t period) noexcept
{
    return const_cast<float*> (std::as_const (*this).delayLineSlot (cs, level, period));
}

void NonUniformConvolver::pushInput (int channel, const double* block) noexcept
{
    auto& cs = state[(size_t) channel];
    const auto mask = historyLength - 1;
    auto* history = cs.history.get();
    const auto start = (int) ((cs.ticks * T) & mask);
    for (int k = 0; k < T; ++k)
        history[start + k] = (float) block[k];
    ++cs.ticks;

    for (int l = 0; l < (int) levels.size(); ++l)
    {
        if (stepOf (cs, l) != 0)
            continue;
        auto wanted = ! levels[(size_t) l].onDemand;
        for (const auto& lane : cs.lanes)
            wanted = wanted || (lane.tag != -1 && lane.convolves[(size_t) l] != 0);
        if (wanted)
            ensureStored (cs, l, periodOf (cs, l), periodOf (cs, l));
    }

    for (auto& lane : cs.lanes)
        lane.ranThisTick = false;
}

void NonUniformConvolver::storePeriod (Channel& cs, int level, std::int64_t period) noexcept
{
    // The period's input window: the 2N samples up to the end of the tick that began it.
    const auto& lv = levels[(size_t) level];
    const auto end = (period * lv.ticksPerPeriod + cs.phases[(size_t) level]) * T;
    const auto windowLength = 2 * lv.size;
    const auto* history = cs.history.get();
    const auto from = (int) ((end - windowLength) & (historyLength - 1));
    const auto firstPart = std::min (windowLength, historyLength - from);
    std::memcpy (timeWork.get(), history + from, sizeof (float) * (size_t) firstPart);
    std::memcpy (timeWork.get() + firstPart, history, sizeof (float) * (size_t) (windowLength - firstPart));

    lv.fft->forward (timeWork.get(), interleaved.get());
    splitSpectrum (interleaved.get(), delayLineSlot (cs, level, period), lv.bins, lv.binStride);
}

void NonUniformConvolver::ensureStored (Channel& cs, int level, std::int64_t from, std::int64_t to) noexcept
{
    // The delay line holds the periods from storedFrom to storedTo, the last `slots` of them at most.
    auto& storedFrom = cs.storedFrom[(size_t) level];
    auto& storedTo = cs.storedTo[(size_t) level];
    const auto heldFrom = std::max (storedFrom, storedTo - levels[(size_t) level].slots + 1);
    if (heldFrom <= from && to <= storedTo)
        return;

    for (auto period = from; period <= to; ++period)
        if (period < heldFrom || period > storedTo)
            storePeriod (cs, level, period);
    storedFrom = storedTo + 1 >= from ? std::min (heldFrom, from) : from;
    storedTo = std::max (storedTo, to);
}

void NonUniformConvolver::sumProducts (const Channel& cs, const Kernel& kernel, int level, std::int64_t period,
                                       int from, int to, float* sum) noexcept
{
    // In groups, so the product sum can take several partitions per pass over the bins.
    constexpr int group = 8;
    const auto& lv = levels[(size_t) level];
    const auto* skipped = kernel.skipped.data() + lv.firstPartition;
    const float* spectra[group];
    const float* partitions[group];
    for (int j = from; j < to;)
    {
        auto n = 0;
        for (; j < to && n < group; ++j)
            if (skipped[j] == 0)
            {
                spectra[n] = delayLineSlot (cs, level, period - j);
                partitions[n] = partition (kernel, level, j);
                ++n;
            }
        if (n > 0)
            productSum (spectra, partitions, n, sum, lv.bins, lv.binStride);
    }
}

void NonUniformConvolver::addToRing (Lane& lane, int level, float* sum, std::int64_t firstTime,
                                     std::int64_t now) noexcept
{
    const auto& lv = levels[(size_t) level];
    interleaveSpectrum (sum, interleaved.get(), lv.bins, lv.binStride);
    lv.fft->inverse (interleaved.get(), timeWork.get());

    // Overlap-save: the second half of the circular result is the linear convolution.
    const auto* result = timeWork.get() + lv.size;
    const auto mask = ringLength - 1;
    auto* ring = lane.ring.get();
    // In the ring's contiguous pieces, so the additions vectorise.
    for (auto k = (int) std::clamp<std::int64_t> (now - firstTime, 0, lv.size); k < lv.size;)
    {
        const auto at = (int) ((firstTime + k) & mask);
        const auto piece = std::min (lv.size - k, ringLength - at);
        for (int j = 0; j < piece; ++j)
            ring[at + j] += result[k + j];
        k += piece;
    }
}

void NonUniformConvolver::rebuild (Channel& cs, Lane& lane, const Kernel& kernel) noexcept
{
    std::memset (lane.ring.get(), 0, sizeof (float) * (size_t) ringLength);
    const auto now = cs.ticks * T;

    for (int l = 0; l < (int) levels.size(); ++l)
    {
        const auto& level = levels[(size_t) l];
        const auto used = kernel.used[(size_t) l];
        const auto step = stepOf (cs, l);
        const auto period = periodOf (cs, l);
        lane.convolves[(size_t) l] = used > 0 ? 1 : 0;

        // Finished periods whose output is still to be played: period - finished .. period - 1.
        auto finished = 0;
        while ((cs.ticks - step - (std::int64_t) (finished + 1) * level.ticksPerPeriod) * T + level.offset > now)
            ++finished;
        if (used > 0)
            ensureStored (cs, l, period - finished - (used - 1), period);

        // The period under way is summed whole now; the schedule finishes it.
        auto* sum = lane.sums[(size_t) l].get();
        std::memset (sum, 0, sizeof (float) * level.stride);
        sumProducts (cs, kernel, l, period, 0, used, sum);
        lane.done[(size_t) l] = level.count;
        if (used == 0)
            continue;

        for (int q = 1; q <= finished; ++q)
        {
            const auto start = (cs.ticks - step - (std::int64_t) q * level.ticksPerPeriod) * T;
            auto* scratch = scratchSum.get();
            std::memset (scratch, 0, sizeof (float) * level.stride);
            sumProducts (cs, kernel, l, period - q, 0, used, scratch);
            addToRing (lane, l, scratch, start - level.size + level.offset, now);
        }
    }
}

void NonUniformConvolver::convolve (int channel, int bank, int tag, float* output) noexcept
{
    auto& cs = state[(size_t) channel];
    auto& lane = cs.lanes[(size_t) bank];
    const auto& kernel = kernels[(size_t) bank][(size_t) channel];
    const auto now = cs.ticks * T;

    if (lane.tag != tag)
    {
        rebuild (cs, lane, kernel);
    }
    else
    {
        for (size_t l = 0; l < levels.size(); ++l)
            if (stepOf (cs, (int) l) == 0)
            {
                std::memset (lane.sums[l].get(), 0, sizeof (float) * levels[l].stride);
                lane.done[l] = 0;
            }
    }

    for (int l = 0; l < (int) levels.size(); ++l)
    {
        const auto& level = levels[(size_t) l];
        const auto used = kernel.used[(size_t) l];
        const auto m = level.ticksPerPeriod;
        const auto step = stepOf (cs, l);

        // The products due by the end of this step, as planned at prepare.
        const auto target = std::min (cs.targets[(size_t) l][(size_t) step], used);

        auto& done = lane.done[(size_t) l];
        if (done < target)
        {
            if (level.onDemand)
                ensureStored (cs, l, periodOf (cs, l) - (target - 1), periodOf (cs, l));
            sumProducts (cs, kernel, l, periodOf (cs, l), done, target, lane.sums[(size_t) l].get());
            done = target;
        }

        if (step == m - 1 && used > 0)
        {
            const auto periodStart = (cs.ticks - step) * T;
            addToRing (lane, l, lane.sums[(size_t) l].get(), periodStart - level.size + level.offset, now);
        }
    }

    // Ticks divide the ring (both powers of two), so a tick's output never wraps.
    auto* ring = lane.ring.get() + (now & (ringLength - 1));
    std::copy (ring, ring + T, output);
    std::fill (ring, ring + T, 0.0f);

    lane.tag = tag;
    lane.ranThisTick = true;
}

void NonUniformConvolver::endTick (int channel) noexcept
{
    for (auto& lane : state[(size_t) channel].lanes)
        if (! lane.ranThisTick)
            lane.tag = -1;
}

} // namespace corvo::phase
