// The hand-over every engine uses: generations, take-overs, crossfade weights and consumption, and a
// writer thread publishing while a reader takes over (run under ThreadSanitizer by scripts/tsan.sh).

#include "phase/KernelBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
using namespace corvo::phase;

struct Stamp
{
    int value = -1;
};

TEST (KernelBank, AGenerationIsConsumedOnlyOnceEveryChannelHasTakenItOverAndCrossfadesEnd)
{
    KernelBank<Stamp> bank;
    EXPECT_TRUE (bank.mayWrite());
    EXPECT_EQ (bank.writableBank(), 1);
    bank.publish (1, { 7 });
    EXPECT_EQ (bank.generation(), 1);
    EXPECT_EQ (bank.newest().value, 7);
    EXPECT_FALSE (bank.mayWrite());

    // Channel 0 crossfades linearly over 4 samples from time 10; channel 1 has not taken it yet.
    bank.startCrossfade (0, 10, nullptr, 4);
    EXPECT_EQ (bank.crossfadeWeight (0, 9), 0.0);
    EXPECT_EQ (bank.crossfadeWeight (0, 10), 0.25);
    EXPECT_EQ (bank.crossfadeWeight (0, 13), 1.0);
    bank.takeOver (0, 1);
    bank.closeBlock (1);
    EXPECT_EQ (bank.consumed(), 0);
    bank.startCrossfade (1, 0, nullptr, 1);
    bank.closeBlock (1);
    EXPECT_EQ (bank.consumed(), 0); // channel 1 is still crossfading
    bank.takeOver (1, 1);
    bank.closeBlock (1);
    EXPECT_EQ (bank.consumed(), 1);
    EXPECT_EQ (bank.writableBank(), 0);

    // A mono block: channel 1 follows channel 0. A table of weights is followed as given.
    bank.publish (0, { 8 });
    const float weights[] = { 0.1f, 0.6f, 1.0f };
    bank.startCrossfade (0, 100, weights, 3);
    EXPECT_FLOAT_EQ ((float) bank.crossfadeWeight (0, 101), 0.6f);
    bank.takeOver (0, 2);
    bank.closeBlock (0);
    EXPECT_EQ (bank.channelGeneration (1), 2);
    EXPECT_EQ (bank.consumed(), 2);
}

TEST (KernelBank, AWriterPublishingWhileAReaderTakesOverNeverTearsABank)
{
    // The writer fills the writable bank's contents with its publication number and publishes; the
    // reader, block by block, crossfades each channel to the newest generation over a few blocks and
    // checks that every bank it reads holds exactly the publication its metadata names. A bank
    // written while read shows as a mismatch here and as a data race under ThreadSanitizer.
    constexpr int publications = 3000;
    constexpr int payload = 512;
    constexpr int blockLength = 64;
    constexpr int crossfadeLength = 3 * blockLength;

    KernelBank<Stamp> bank;
    std::vector<int> contents[2] = { std::vector<int> (payload, -1), std::vector<int> (payload, -1) };
    std::atomic<bool> finished { false };

    std::thread writer (
        [&]
        {
            for (int n = 1; n <= publications;)
            {
                if (! bank.mayWrite())
                {
                    std::this_thread::yield();
                    continue;
                }
                const auto b = bank.writableBank();
                std::fill (contents[b].begin(), contents[b].end(), n);
                bank.publish (b, { n });
                ++n;
            }
            finished.store (true);
        });

    int mismatches = 0;
    const auto check = [&] (int generation)
    {
        const auto stamp = bank.metadata (generation).value;
        if (generation == 0)
            return;
        const auto& data = contents[generation & 1];
        mismatches += stamp != generation || std::any_of (data.begin(), data.end(), [&] (int v) { return v != stamp; });
    };

    std::int64_t clock = 0;
    while (! finished.load() || bank.consumed() != bank.generation())
    {
        for (int c = 0; c < 2; ++c)
        {
            check (bank.channelGeneration (c));
            const auto newest = bank.generation();
            if (newest == bank.channelGeneration (c))
                continue;
            check (newest);
            if (! bank.isCrossfading (c))
                bank.startCrossfade (c, clock, nullptr, crossfadeLength);
            if (bank.crossfadeWeight (c, clock + blockLength - 1) >= 1.0)
                bank.takeOver (c, newest);
        }
        bank.closeBlock (1);
        clock += blockLength;
    }
    writer.join();

    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (bank.generation(), publications);
    EXPECT_EQ (bank.consumed(), publications);
}

} // namespace
