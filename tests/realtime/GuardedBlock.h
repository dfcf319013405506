#pragma once

#include "RealtimeGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The one call the harness makes under the audio-thread checks. Two builds provide it: the guard
    build records into a ViolationLog (GuardedBlockInterposer.cpp); the RealtimeSanitizer build runs
    processBlock in a nonblocking context and lets the sanitizer report and stop (GuardedBlockRtsan.cpp).
*/
namespace corvo::realtime
{

/** Calls processor.processBlock (buffer, midi) with the checks on for exactly that call, on the
    calling thread. Violations go to `log` in the guard build. */
void processGuardedBlock (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                          ViolationLog& log, OnViolation mode);

/** True when this build's checks are known to fire, so a clean run means something. */
bool realtimeChecksAreLive();

} // namespace corvo::realtime
