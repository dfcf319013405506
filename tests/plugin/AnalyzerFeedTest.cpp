// The analyzer feed: the poll gate, overflow, the pause rule and emptying while the editor pulls.

#include "plugin/AnalyzerFeed.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

namespace
{
using corvo::AnalyzerFeed;

struct Feed
{
    std::atomic<std::uint32_t> pollMs { 0 };
    AnalyzerFeed feed { pollMs };
    std::vector<float> post = std::vector<float> (AnalyzerFeed::capacity);
    std::vector<float> pre = std::vector<float> (AnalyzerFeed::capacity);

    /** Pushes n samples: post left = k, right = k + 2 (mono k + 1); pre left = -k, right = -k - 2. */
    void push (std::uint32_t nowMs, int n, int first = 0, bool stereo = true)
    {
        std::vector<float> l ((size_t) n), r ((size_t) n), pl ((size_t) n), pr ((size_t) n);
        for (int k = 0; k < n; ++k)
        {
            l[(size_t) k] = (float) (first + k);
            r[(size_t) k] = (float) (first + k + 2);
            pl[(size_t) k] = -(float) (first + k);
            pr[(size_t) k] = -(float) (first + k + 2);
        }
        feed.pushAnalyzerSamples (nowMs, l.data(), stereo ? r.data() : nullptr, pl.data(), stereo ? pr.data() : nullptr,
                                  n);
    }

    int pull (std::uint32_t nowMs, int max = AnalyzerFeed::capacity, bool* discarded = nullptr)
    {
        return feed.pullAnalyzerSamples (nowMs, post.data(), pre.data(), max, discarded);
    }
};

TEST (AnalyzerFeed, PushesOnlyWhileTheEditorPolls)
{
    struct Case
    {
        const char* what;
        std::uint32_t pollMs;
        std::uint32_t nowMs;
        bool pushed;
    };
    const Case cases[] = {
        { "never polled", 0, 5000, false },
        { "polled 999 ms before the block", 4001, 5000, true },
        { "polled exactly 1000 ms before", 4000, 5000, false },
        // The editor polled while the block ran, after the block read the counter: just polled.
        { "polled 3 ms after the block started", 5003, 5000, true },
        { "counter wrapped between poll and block", 0xfffffff0u, 200, true },
    };
    for (const auto& c : cases)
    {
        Feed f;
        f.pollMs = c.pollMs;
        f.push (c.nowMs, 64);
        EXPECT_EQ (f.feed.pending(), c.pushed ? 64 : 0) << c.what;
    }
}

TEST (AnalyzerFeed, MixesStereoToMonoAndFeedsMonoUnchanged)
{
    Feed f;
    f.pollMs = 1000;
    f.push (1010, 4, 10, true);
    f.push (1010, 4, 10, false);

    ASSERT_EQ (f.pull (1020), 8);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ (f.post[(size_t) k], (float) (10 + k + 1)) << k;
        EXPECT_FLOAT_EQ (f.pre[(size_t) k], -(float) (10 + k + 1)) << k;
        EXPECT_FLOAT_EQ (f.post[(size_t) (4 + k)], (float) (10 + k)) << k;
        EXPECT_FLOAT_EQ (f.pre[(size_t) (4 + k)], -(float) (10 + k)) << k;
    }
}

TEST (AnalyzerFeed, OverflowDropsTheNewestAndKeepsThePending)
{
    Feed f;
    f.pollMs = 1000;
    f.push (1000, 16000, 0);
    f.push (1000, 1000, 16000); // only 383 fit
    EXPECT_EQ (f.feed.pending(), AnalyzerFeed::capacity - 1);

    // Pulls in two pieces across the end of the buffer, in order.
    ASSERT_EQ (f.pull (1010, 10000), 10000);
    f.push (1010, 20, 50000); // wraps around the buffer's end
    ASSERT_EQ (f.pull (1020), 6383 + 20);
    EXPECT_FLOAT_EQ (f.post[0], 10000.0f + 1.0f);
    EXPECT_FLOAT_EQ (f.post[6382], 16382.0f + 1.0f);
    EXPECT_FLOAT_EQ (f.post[6383], 50000.0f + 1.0f);
    EXPECT_FLOAT_EQ (f.pre[6383 + 19], -(50019.0f + 1.0f));
    EXPECT_EQ (f.feed.pending(), 0);
}

TEST (AnalyzerFeed, PullAfterAPauseDiscardsAndRecordsThePoll)
{
    Feed f;
    f.pollMs = 1000;
    f.push (1100, 300);

    bool discarded = false;
    EXPECT_EQ (f.pull (2101, AnalyzerFeed::capacity, &discarded), 0);
    EXPECT_TRUE (discarded);
    EXPECT_EQ (f.feed.pending(), 0);
    EXPECT_EQ (f.pollMs.load(), 2101u);

    // The poll just made opens the gate again, and a prompt pull returns what came since.
    f.push (2110, 50, 7);
    EXPECT_EQ (f.pull (2134, AnalyzerFeed::capacity, &discarded), 50);
    EXPECT_FALSE (discarded);
    EXPECT_FLOAT_EQ (f.post[0], 8.0f);

    // A pull without outputs still records the poll.
    EXPECT_EQ (f.feed.pullAnalyzerSamples (2200, nullptr, nullptr, 10), 0);
    EXPECT_EQ (f.pollMs.load(), 2200u);
}

TEST (AnalyzerFeed, EmptyingSkipsWhatIsPendingAndWritingResumes)
{
    Feed f;
    f.pollMs = 1000;
    f.push (1000, 500);
    ASSERT_EQ (f.pull (1001, 100), 100);

    f.feed.clear();
    EXPECT_EQ (f.feed.pending(), 0);
    EXPECT_EQ (f.pull (1002), 0);

    // Writing resumes from where the reader stands.
    f.push (1003, 10, 900);
    ASSERT_EQ (f.pull (1004), 10);
    EXPECT_FLOAT_EQ (f.post[0], 901.0f);
}

TEST (AnalyzerFeed, ConcurrentPushEmptyAndPullDeliverOnlyWrittenSamplesInOrder)
{
    // The writer pushes an increasing sequence and now and then empties the feed (as prepare does);
    // the reader pulls all along. Whatever interleaving happens, every pulled sample must be one
    // that was written, in increasing order: an emptying that lands inside a pull must never make
    // the feed look full of stale slots.
    std::atomic<std::uint32_t> pollMs { 1 };
    AnalyzerFeed feed { pollMs };
    std::atomic<bool> done { false };
    std::atomic<int> pulls { 0 };
    constexpr int total = 400000;

    std::thread writer (
        [&]
        {
            std::vector<float> block (64);
            for (int next = 1, round = 0; next < total; ++round)
            {
                if (feed.pending() + 64 > AnalyzerFeed::capacity - 1)
                {
                    std::this_thread::yield();
                    continue;
                }
                for (int k = 0; k < 64; ++k)
                    block[(size_t) k] = (float) (next + k);
                feed.pushAnalyzerSamples (1, block.data(), nullptr, block.data(), nullptr, 64);
                next += 64;
                // Empty the feed only once the reader is busy again, so the two really meet.
                if (round % 7 == 0)
                {
                    const auto seen = pulls.load();
                    while (pulls.load() == seen)
                        std::this_thread::yield();
                    feed.clear();
                }
            }
            done = true;
        });

    std::vector<float> post (4096), pre (4096);
    float last = 0.0f;
    bool inOrder = true;
    int pulled = 0;
    while (! done.load() || feed.pending() > 0)
    {
        const auto n = feed.pullAnalyzerSamples (1, post.data(), pre.data(), 4096);
        for (int i = 0; i < n; ++i)
        {
            inOrder = inOrder && post[(size_t) i] > last && pre[(size_t) i] == post[(size_t) i];
            last = post[(size_t) i];
        }
        pulled += n;
        ++pulls;
    }
    writer.join();
    EXPECT_TRUE (inOrder);
    EXPECT_GT (pulled, 0);
}

} // namespace
