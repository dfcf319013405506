#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// The Linux message queue's single-step dispatcher. The framework's own timed dispatch loop is
// only compiled with modal loops, which a plug-in build leaves off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace corvo::test
{

/** Runs the message loop on the calling (message) thread until `done` returns true or `timeoutMs`
    has passed; returns the last value of `done`. Lets tests wait for timers and async updates. */
inline bool pumpMessagesUntil (const std::function<bool()>& done, double timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > timeoutMs)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

} // namespace corvo::test
