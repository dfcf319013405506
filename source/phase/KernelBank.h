#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace corvo::phase
{

/** The two-bank hand-over between the FIR worker and the audio thread, for every engine: the worker
    fills the bank no channel reads and publishes it; each channel takes the new generation over at a
    block boundary of its own, crossfading if the engine says so; once every channel has, the
    generation counts as consumed and the worker may write the other bank.

    `Metadata` is what a bank holds besides its contents (which the engine keeps, indexed by bank):
    written by the worker before it publishes, read by the audio thread after it has seen the new
    generation. The active bank of a generation g is g & 1.

    Threading: writableBank, mayWrite and publish on the worker (one writer at a time, under the
    design lock); everything else on the audio thread, or on the host thread while no audio runs.
    The contents and metadata are written before the release increment of the generation and read
    after its acquire load, so the audio thread never reads a bank being written. Nothing here
    allocates, locks or waits. */
template <typename Metadata, int numChannels = 2>
class KernelBank
{
public:
    static constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

    // Worker ---------------------------------------------------------------------------------

    /** The bank no channel reads: the one the worker may fill. */
    int writableBank() const noexcept { return 1 - (consumedGeneration.load (std::memory_order_acquire) & 1); }

    /** Every channel has taken the newest generation over: the other bank is free. */
    bool mayWrite() const noexcept
    {
        return consumedGeneration.load (std::memory_order_acquire) ==
               publishedGeneration.load (std::memory_order_acquire);
    }

    /** Writes the bank's metadata, then makes it the newest generation. */
    void publish (int bank, const Metadata& metadata) noexcept
    {
        metadataOf[(std::size_t) bank] = metadata;
        publishedGeneration.fetch_add (1, std::memory_order_acq_rel);
    }

    /** Marks both banks empty (default metadata) without a new generation. Host thread, while no
        audio runs and the worker waits (prepare). */
    void clearMetadata() noexcept { metadataOf = {}; }

    // Audio thread ---------------------------------------------------------------------------

    int generation() const noexcept { return publishedGeneration.load (std::memory_order_acquire); }
    int consumed() const noexcept { return consumedGeneration.load (std::memory_order_acquire); }

    /** The metadata of a generation's bank. */
    const Metadata& metadata (int generationNumber) const noexcept
    {
        return metadataOf[(std::size_t) (generationNumber & 1)];
    }
    const Metadata& newest() const noexcept { return metadata (generation()); }

    /** The generation a channel convolves with now. */
    int channelGeneration (int channel) const noexcept { return channels[(std::size_t) channel].generation; }
    const Metadata& channelMetadata (int channel) const noexcept { return metadata (channelGeneration (channel)); }

    /** The channel takes `generationNumber` over (its crossfade, if any, is over). */
    void takeOver (int channel, int generationNumber) noexcept
    {
        auto& ch = channels[(std::size_t) channel];
        ch.generation = generationNumber;
        ch.crossfadeStart = never;
    }

    /** Starts the channel's crossfade to the newest generation at output time `start`, its weight
        following `weights` (`length` values rising to 1) or, with none, rising linearly to 1 over
        `length` samples. The channel keeps its generation until the crossfade is complete. */
    void startCrossfade (int channel, std::int64_t start, const float* weights, int length) noexcept
    {
        auto& ch = channels[(std::size_t) channel];
        ch.crossfadeStart = start;
        ch.crossfadeWeights = weights;
        ch.crossfadeLength = length;
    }

    bool isCrossfading (int channel) const noexcept { return channels[(std::size_t) channel].crossfadeStart != never; }

    /** The new kernel's share of the output at output time `time` during the channel's crossfade:
        0 before its start, 1 from its end on, (n + 1) / length at its n-th sample when linear. */
    double crossfadeWeight (int channel, std::int64_t time) const noexcept
    {
        const auto& ch = channels[(std::size_t) channel];
        if (ch.crossfadeStart == never || time < ch.crossfadeStart)
            return 0.0;
        const auto since = time - ch.crossfadeStart;
        if (since >= ch.crossfadeLength)
            return 1.0;
        return ch.crossfadeWeights != nullptr ? (double) ch.crossfadeWeights[since]
                                              : (double) (since + 1) / (double) ch.crossfadeLength;
    }

    /** Every channel takes the newest generation over at once; it counts as consumed. */
    void adoptNewest() noexcept
    {
        const auto current = generation();
        for (int c = 0; c < numChannels; ++c)
            takeOver (c, current);
        consumedGeneration.store (current, std::memory_order_release);
    }

    /** After a reset: the newest generation is every channel's, with no crossfade, and consumed. */
    void reset() noexcept { adoptNewest(); }

    /** Closes a block after its last channel (`lastChannel`): channels above it (a mono input) follow
        channel 0, and the newest generation counts as consumed once every channel has taken it
        over. */
    void closeBlock (int lastChannel) noexcept
    {
        for (int c = lastChannel + 1; c < numChannels; ++c)
            takeOver (c, channels[0].generation);

        const auto current = generation();
        for (const auto& ch : channels)
            if (ch.generation != current || ch.crossfadeStart != never)
                return;
        consumedGeneration.store (current, std::memory_order_release);
    }

    /** For a bank whose consumption the caller tracks itself (the spectral gains: the pipeline
        stores the generation it used after each block). */
    void markConsumed (int generationNumber) noexcept
    {
        consumedGeneration.store (generationNumber, std::memory_order_release);
    }

private:
    struct Channel
    {
        int generation = 0;
        std::int64_t crossfadeStart = never;
        const float* crossfadeWeights = nullptr;
        int crossfadeLength = 1;
    };

    std::array<Metadata, 2> metadataOf {};
    std::array<Channel, (std::size_t) numChannels> channels {};
    std::atomic<int> publishedGeneration { 0 };
    std::atomic<int> consumedGeneration { 0 };
};

} // namespace corvo::phase
