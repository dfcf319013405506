#pragma once

#include "AudioThread.h"
#include "RealtimeGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <string>

namespace corvo::realtime
{

/** How a host sets the processor up: rate, largest block and channel count (1 or 2). */
struct HostSetup
{
    double sampleRate;
    int maximumBlockSize;
    int numChannels;
};

/** Drives an AudioProcessor the way a host does: prepares it on the message thread, feeds it blocks
    of varying length on a separate audio thread, and changes parameters and restores state between
    blocks. Every processBlock call after prepareToPlay returns runs under the audio-thread checks;
    there is no unguarded warm-up, because the first block after a prepare must be safe too.

    Threading: every member is called from the message thread; only processBlock's work runs on the
    audio thread, and the message thread waits for it.
*/
class AudioHost
{
public:
    /** Drives `processor`, which must outlive the host. */
    explicit AudioHost (juce::AudioProcessor& processor);

    /** Stops processing, applies the channel layout and rate, and calls prepareToPlay. */
    void prepare (const HostSetup& setup);

    /** Processes one guarded block of `numSamples` (0..maximumBlockSize) of the test signal. */
    void processBlock (int numSamples);

    /** Pumps the message loop for `milliseconds`, so the processor's timer, asynchronous updates and
        worker thread catch up with the latest changes before the next block. */
    void letBackgroundWorkRun (int milliseconds);

    /** Sets a parameter in its own units (a choice's index, 0 or 1 for a switch), as a host's
        automation or the editor would. An unknown ID fails the test. */
    void set (const juce::String& parameterId, float value);

    /** A parameter's current value in its own units. An unknown ID fails the test and gives 0. */
    float get (const juce::String& parameterId) const;

    /** The processor's state block, as a host saves it. */
    juce::MemoryBlock saveState();

    /** Hands a saved state block back, as a host restoring a session or a preset does. */
    void restoreState (const juce::MemoryBlock& state);

    /** The processor being driven, for scenarios that reach fields outside the parameters. */
    juce::AudioProcessor& getProcessor() noexcept { return processor; }

    /** Whether the first violating block prints its backtrace (the default) or is only counted, for
        tests that provoke violations on purpose. */
    void setTraceFirstViolation (bool shouldTrace) noexcept { traceFirstViolation = shouldTrace; }

    /** Every forbidden call made inside processBlock so far. */
    const ViolationLog& getViolations() const noexcept { return violations; }

    /** Where the first violation happened ("48000 Hz, 1 channel(s), block 4 of 0 samples: ..."), or empty. */
    const std::string& getFirstViolation() const noexcept { return firstViolation; }

    /** Guarded blocks processed so far. */
    int getBlocksProcessed() const noexcept { return blocksProcessed; }

    /** False once any output sample was NaN or infinite. */
    bool outputWasFinite() const noexcept { return allOutputFinite; }

private:
    juce::RangedAudioParameter* find (const juce::String& parameterId) const;
    void fillInput (int numSamples);
    bool outputIsFinite (int numSamples) const;

    juce::AudioProcessor& processor;
    std::map<juce::String, juce::RangedAudioParameter*> parametersById;
    AudioThread audioThread;

    HostSetup setup { 44100.0, 512, 2 };
    juce::AudioBuffer<float> storage;
    juce::MidiBuffer midi;
    int blockInSetup = 0;
    double signalPhase = 0.0;
    juce::Random noise { 1 };

    ViolationLog violations;
    std::string firstViolation;
    int blocksProcessed = 0;
    bool allOutputFinite = true;
    bool traceFirstViolation = true;
};

} // namespace corvo::realtime
