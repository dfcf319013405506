/*
 * Guard build of the guarded call: processBlock runs inside a ScopedRealtimeGuard that logs into
 * `log`, and liveness comes from the interposer.
 */
#include "GuardedBlock.h"

namespace corvo::realtime
{

void processGuardedBlock (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                          ViolationLog& log, OnViolation mode)
{
    const ScopedRealtimeGuard guard (log, mode);
    processor.processBlock (buffer, midi);
}

bool realtimeChecksAreLive()
{
    return interposerIsLive();
}

} // namespace corvo::realtime
