#include "Scenario.h"

#include "GuardedBlock.h"

#include <gtest/gtest.h>

namespace corvo::realtime
{
namespace
{
    /** Long enough for the processor's worker (it looks every 25 ms) to notice a change and finish a
        design, and for the asynchronous latency update to run, so the blocks after a pause run with
        the new kernels handed over rather than only with the old ones. */
    constexpr int settleMilliseconds = 30;
} // namespace

const std::vector<HostSetup>& hostSetups()
{
    static const std::vector<HostSetup> setups { { 44100.0, 512, 2 }, { 48000.0, 333, 1 }, { 96000.0, 1024, 2 } };
    return setups;
}

std::vector<int> blockPlan (int maximumBlockSize)
{
    const auto m = maximumBlockSize;
    const std::vector<int> plan { m, m,  1,     0, m - 1, 37,     m, 3, settle, m, m / 2 + 1, 1,
                                  m, 17, m - 1, m, 2,     settle, m, 5, m / 3,  m, 1,         m };

    std::vector<int> clamped;
    for (const auto length : plan)
        clamped.push_back (length == settle ? settle : juce::jlimit (0, m, length));
    return clamped;
}

void runScenario (AudioHost& host, const Scenario& scenario)
{
    ASSERT_TRUE (realtimeChecksAreLive()) << "the audio-thread checks do not fire in this binary";

    if (scenario.configure)
        scenario.configure (host);

    for (const auto& setup : hostSetups())
    {
        host.prepare (setup);

        auto block = 0;
        for (const auto length : blockPlan (setup.maximumBlockSize))
        {
            if (length == settle)
            {
                host.letBackgroundWorkRun (settleMilliseconds);
                continue;
            }

            if (scenario.betweenBlocks)
                scenario.betweenBlocks (host, block);

            host.processBlock (length);
            ++block;
        }
    }
}

} // namespace corvo::realtime
