/*
 * Carries mono pre and post mixes from the audio thread to the editor through two ring buffers
 * indexed by free-running 32-bit positions. push writes what fits behind the read position and
 * publishes it by storing the write position. pull stamps the poll time, gets its start from
 * readStart (which folds in clear's skip mark), and copies the pending run in at most two pieces
 * across the wrap. clear never moves the read position: it records a mark and bumps a count, and
 * the reader applies each mark once.
 */
#include "plugin/AnalyzerFeed.h"

#include <algorithm>
#include <cstring>

namespace corvo
{

AnalyzerFeed::AnalyzerFeed (std::atomic<std::uint32_t>& editorPollMs) noexcept : lastEditorPollMs (editorPollMs) {}

namespace
{
    /** The later of two free-running positions. */
    std::uint32_t later (std::uint32_t a, std::uint32_t b) noexcept
    {
        // The signed difference decides the order across the wrap: with a = 0xFFFFFFF0 and b =
        // 0x10, b - a is 0x20, which is positive, so b is later.
        return (std::int32_t) (b - a) > 0 ? b : a;
    }
} // namespace

std::uint32_t AnalyzerFeed::readStart (std::uint32_t& count) const noexcept
{
    // The count first, then the mark: the mark read is at least as new as the count says.
    count = emptyCount.load (std::memory_order_acquire);
    const auto read = readPosition.load (std::memory_order_acquire);
    // A mark already applied is ignored. A new mark moves the start forward but never back before
    // the read position.
    if (count == emptyCountApplied.load (std::memory_order_relaxed))
        return read;
    return later (read, emptiedAt.load (std::memory_order_acquire));
}

int AnalyzerFeed::pending() const noexcept
{
    std::uint32_t count = 0;
    const auto start = readStart (count);
    const auto written = writePosition.load (std::memory_order_acquire);
    // The wrapping subtraction stays correct after the positions pass 2^32, and the clamp turns a
    // start ahead of the write position into 0.
    return std::clamp ((int) (std::int32_t) (written - start), 0, capacity - 1);
}

void AnalyzerFeed::clear() noexcept
{
    emptiedAt.store (writePosition.load (std::memory_order_relaxed), std::memory_order_release);
    emptyCount.store (emptyCount.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

void AnalyzerFeed::pushAnalyzerSamples (std::uint32_t nowMs, const float* postLeft, const float* postRight,
                                        const float* preLeft, const float* preRight, int numSamples) noexcept
{
    if (numSamples <= 0 ||
        millisecondsSincePoll (nowMs, lastEditorPollMs.load (std::memory_order_relaxed)) >= pollTimeoutMs)
        return;

    const auto written = writePosition.load (std::memory_order_relaxed);
    const auto read = readPosition.load (std::memory_order_acquire);
    const auto used = std::max ((std::int32_t) (written - read), 0);
    // One slot is always left free: with 16380 samples used, only 3 more fit.
    const auto n = std::min (capacity - 1 - used, numSamples);
    if (n <= 0)
        return;

    for (int k = 0; k < n; ++k)
    {
        // capacity divides 2^32, so position mod capacity stays continuous when the counter wraps.
        const auto slot = (size_t) ((written + (std::uint32_t) k) % (std::uint32_t) capacity);
        // The output mix is formed in double so that the average of two full-scale channels
        // rounds once; the input mix stays in float, as it arrives.
        analyzerPostBuffer[slot] =
            postRight != nullptr ? (float) (((double) postLeft[k] + (double) postRight[k]) * 0.5) : postLeft[k];
        analyzerPreBuffer[slot] = preRight != nullptr ? (preLeft[k] + preRight[k]) * 0.5f : preLeft[k];
    }

    writePosition.store (written + (std::uint32_t) n, std::memory_order_release);
}

int AnalyzerFeed::pullAnalyzerSamples (std::uint32_t nowMs, float* postOut, float* preOut, int maxSamples,
                                       bool* discardedStale) noexcept
{
    const auto elapsed = millisecondsSincePoll (nowMs, lastEditorPollMs.load (std::memory_order_relaxed));
    // 0 means never polled, so a counter that reads exactly 0 is stored as 1.
    lastEditorPollMs.store (nowMs == 0 ? 1u : nowMs, std::memory_order_relaxed);

    std::uint32_t count = 0;
    const auto read = readStart (count);
    // Marking the count just read as applied means a clear made after that read is still applied
    // on the next pull.
    emptyCountApplied.store (count, std::memory_order_relaxed);
    const auto written = writePosition.load (std::memory_order_acquire);

    if (discardedStale != nullptr)
        *discardedStale = elapsed > pollTimeoutMs;

    if (elapsed > pollTimeoutMs)
    {
        readPosition.store (written, std::memory_order_release);
        return 0;
    }

    if (postOut == nullptr || preOut == nullptr || maxSamples <= 0)
    {
        // Storing the start commits any new skip mark even when nothing is copied.
        readPosition.store (read, std::memory_order_release);
        return 0;
    }

    const auto n = std::min ((int) (written - read), maxSamples);
    const auto first = (int) (read % (std::uint32_t) capacity);
    // Example: a start at slot 16380 with n 10 copies 4 samples from the end, then 6 from slot 0.
    const auto run = std::min (n, capacity - first);

    std::memcpy (postOut, analyzerPostBuffer.data() + first, sizeof (float) * (size_t) run);
    std::memcpy (preOut, analyzerPreBuffer.data() + first, sizeof (float) * (size_t) run);
    std::memcpy (postOut + run, analyzerPostBuffer.data(), sizeof (float) * (size_t) (n - run));
    std::memcpy (preOut + run, analyzerPreBuffer.data(), sizeof (float) * (size_t) (n - run));

    readPosition.store (read + (std::uint32_t) n, std::memory_order_release);
    return n;
}

} // namespace corvo
