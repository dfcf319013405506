#pragma once

// Helpers for driving the FIR phase modes through the processor: waiting for the worker's kernels and
// for the engines' readiness without any verdict depending on how fast the worker runs.

#include "plugin/LatencyModel.h"
#include "plugin/PipelineTestHost.h"

#include <chrono>
#include <thread>

namespace corvo::testing
{

/** Samples of the phase-mode latency at rate multiplier d. */
inline int modeLatency (int mode, int d)
{
    return mode == 0 ? 0 : mode == 1 ? 320 * d : mode == 2 ? 16896 * d - 1 : 37120 * d - 1;
}

/** Processes silence in blocks until `condition` holds, giving the worker time between blocks. Fails
    the test when it does not hold within a generous limit (the worker polls every 25 ms). */
inline void processUntil (PipelineHost& host, const std::function<bool()>& condition, int blockSize = 512,
                          int maximumBlocks = 20000)
{
    const auto quiet = silence (host.numChannels, blockSize);
    for (int i = 0; i < maximumBlocks; ++i)
    {
        host.process (quiet, blockSize);
        if (condition())
            return;
        if (i % 8 == 7)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    FAIL() << "condition not reached";
}

/** Waits until the engines convolve a kernel designed for the current parameters (or, with
    `flat`, until a flat kernel has let the aligned input replace them) and the bypass has faded the
    processed signal in. */
inline void waitUntilConvolving (PipelineHost& host, int blockSize = 512, bool flat = false)
{
    auto& p = host.processor;
    processUntil (
        host, [&p, flat] { return flat ? p.isDryReplaced() : p.isConvolutionReady(); }, blockSize);
    host.settle (0.1, blockSize);
}

/** The response of the processor to a unit impulse on the left input, `length` samples long. */
inline Signal impulseResponse (PipelineHost& host, int length, int blockSize = 512)
{
    auto x = silence (host.numChannels, length);
    x[0][0] = 1.0f;
    if (host.numChannels > 1)
        x[1][0] = 1.0f;
    return host.process (x, blockSize);
}

} // namespace corvo::testing
