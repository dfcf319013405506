// The RealtimeSanitizer build's guarded call: processBlock runs inside a function the compiler marks
// nonblocking, so the sanitizer's runtime treats everything it reaches as real-time code and stops
// the process with a report at the first allocation, lock or blocking system call.

#include "GuardedBlock.h"

namespace corvo::realtime
{
namespace
{
// The compiler's static check warns that processBlock is not declared nonblocking. It cannot be: it
// is the framework's virtual, and proving it at run time is the point of this build.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wfunction-effects"
    void processInRealtimeContext (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                                   juce::MidiBuffer& midi) [[clang::nonblocking]]
    {
        processor.processBlock (buffer, midi);
    }
#pragma clang diagnostic pop
} // namespace

void processGuardedBlock (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                          ViolationLog&, OnViolation)
{
    processInRealtimeContext (processor, buffer, midi);
}

bool realtimeChecksAreLive()
{
#if defined(__has_feature)
    return __has_feature (realtime_sanitizer);
#else
    return false;
#endif
}

} // namespace corvo::realtime
