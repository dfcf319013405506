// Proves the RealtimeSanitizer build's guarded call is really checked: a processor that allocates or
// locks inside processGuardedBlock kills the process with the sanitizer's report, and a clean one
// runs through.

#include "FaultyProcessor.h"
#include "GuardedBlock.h"

#include <gtest/gtest.h>

namespace corvo::realtime
{
namespace
{
    constexpr int blockSize = 64;

    void playOneBlock (Fault fault)
    {
        FaultyProcessor processor (fault);
        processor.prepareToPlay (48000.0, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        ViolationLog unused;
        processGuardedBlock (processor, buffer, midi, unused, OnViolation::abort);
    }

    TEST (RealtimeSanitizerDeathTest, StopsAtAnAllocationInProcessBlock)
    {
        EXPECT_DEATH (playOneBlock (Fault::allocatesOnFirstBlockAfterPrepare), "RealtimeSanitizer");
    }

    TEST (RealtimeSanitizerDeathTest, StopsAtALockInProcessBlock)
    {
        EXPECT_DEATH (playOneBlock (Fault::waitsEveryBlock), "RealtimeSanitizer.*pthread_mutex_lock");
    }

    TEST (RealtimeSanitizer, LetsACleanProcessBlockRun)
    {
        EXPECT_TRUE (realtimeChecksAreLive());
        playOneBlock (Fault::none);
    }
} // namespace
} // namespace corvo::realtime
