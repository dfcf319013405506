#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace corvo
{

/** Milliseconds from `pollMs` to `nowMs` on the wrapping 32-bit millisecond counter, as a signed
    difference: a poll stamped after `now` was read (the editor polled during the block) gives a
    negative difference, which counts as 0, the editor having just polled. A poll time of 0 means
    "never polled" and reads as an arbitrarily long time. */
inline std::int64_t millisecondsSincePoll (std::uint32_t nowMs, std::uint32_t pollMs) noexcept
{
    if (pollMs == 0)
        return INT64_MAX;
    const auto elapsed = (std::int32_t) (nowMs - pollMs);
    return elapsed < 0 ? 0 : elapsed;
}

/** The lock-free sample feed from the audio thread to the editor's analyzer: mono input and output
    side by side, one slot per sample, with the editor's poll time as the gate.

    The audio thread pushes only while the editor has polled within the last second, so a closed
    editor costs the audio thread nothing but one comparison per block. A pull after a gap of more
    than a second throws away what was written before the gap.

    The positions are free-running 32-bit counters (slot = position mod capacity). Emptying the
    feed never rewinds the write position, nor touches the read position, which only the reader
    writes: the writer records the write position as the point the reader must skip to. The writer
    still counts the skipped slots as taken until the reader has moved past them, so a pull that was
    copying them when the feed was emptied never sees them overwritten.

    Threading: push and clear on the writing thread (the audio thread, or the host thread in prepare
    while no audio runs); pull on the message thread only. The two positions are the only shared
    variables besides the slots and the poll time: the writer publishes slots with a release store of
    the write position, the reader frees them with a release store of the read position.
*/
class AnalyzerFeed
{
public:
    static constexpr int capacity = 16384;
    /** A push is dropped when the editor has not polled for this long (ms). */
    static constexpr std::int64_t pollTimeoutMs = 1000;

    /** `editorPollMs` is the processor's record of the editor's latest pull (millisecond counter,
        0: never); the feed reads it in push and writes it in pull. */
    explicit AnalyzerFeed (std::atomic<std::uint32_t>& editorPollMs) noexcept;

    /** Samples waiting to be pulled (0 to capacity - 1). */
    int pending() const noexcept;

    /** Drops everything pending: the reader skips to the current write position. Writer side. */
    void clear() noexcept;

    /** Audio thread, once at the end of each block. `nowMs` is the millisecond counter read at the
        start of the block. Mixes each pair to mono (a missing right channel is taken as it is) and
        stores as much as fits; the rest is dropped. Nothing happens while the editor is not polling. */
    void pushAnalyzerSamples (std::uint32_t nowMs, const float* postLeft, const float* postRight, const float* preLeft,
                              const float* preRight, int numSamples) noexcept;

    /** Message thread. Records `nowMs` as the poll time, then copies up to maxSamples pending
        samples and returns how many. After a gap of more than a second everything pending is
        discarded, 0 is returned and `discardedStale` (when given) is set. */
    int pullAnalyzerSamples (std::uint32_t nowMs, float* postOut, float* preOut, int maxSamples,
                             bool* discardedStale = nullptr) noexcept;

private:
    std::atomic<std::uint32_t>& lastEditorPollMs;
    std::atomic<std::uint32_t> readPosition { 0 };
    std::atomic<std::uint32_t> writePosition { 0 };
    // The skip mark and how many times the writer has set it; the reader applies a mark once, when
    // the count differs from the last it applied, so an old mark is never compared with positions
    // far away from it.
    std::atomic<std::uint32_t> emptiedAt { 0 };
    std::atomic<std::uint32_t> emptyCount { 0 };
    std::atomic<std::uint32_t> emptyCountApplied { 0 };

    /** Where the reader starts: the read position, or the skip mark when a new one is later. */
    std::uint32_t readStart (std::uint32_t& count) const noexcept;
    std::array<float, capacity> analyzerPostBuffer {};
    std::array<float, capacity> analyzerPreBuffer {};
};

} // namespace corvo
