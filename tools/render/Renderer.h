#pragma once

#include "AudioFileSink.h"
#include "SignalSource.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace corvo::render
{

/** How the renderer drives the processor. */
struct RenderSettings
{
    int blockSize = 512;

    /** Drop the first (latency) output frames and feed as many frames of silence after the input,
        so output frame n lines up with input frame n and the output is as long as the input. */
    bool compensateLatency = false;

    /** Called on the rendering thread right before each processBlock, outside the callback lock;
        for what a host or an editor keeps doing while audio plays. May be empty. */
    std::function<void()> beforeEachBlock;

    /** Optional observers, such as spectrum analysers: `inputTap` sees every frame of the input as
        the processor gets it (not the silence fed after it), `outputTap` every frame written to
        the sink. Called on the rendering thread, outside the callback lock. */
    AudioSink* inputTap = nullptr;
    AudioSink* outputTap = nullptr;
};

/** What a render measured. Levels are linear; RenderSummary turns them into dBFS. */
struct RenderResult
{
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 inputFrames = 0;
    juce::int64 outputFrames = 0;
    int latencySamples = 0; ///< what the processor reported after prepareToPlay
    float inputPeak = 0.0f;
    double inputRms = 0.0;
    float outputPeak = 0.0f;
    double outputRms = 0.0;
    float peakDifference = 0.0f; ///< largest |output - input| at equal positions
    double wallSeconds = 0.0;
};

/** Called now and then with the fraction of the render done (0 to 1). */
using ProgressCallback = std::function<void (double fraction)>;

/** Runs a processor over a whole signal the way a host bounces a track offline: it sets the bus
    layout to the signal's channel count (mono/mono or stereo/stereo), prepares the processor at
    the signal's rate for `blockSize`, switches it to non-realtime, and feeds consecutive blocks
    under the processor's callback lock (a suspended processor outputs silence, as in a host).

    `cancel` is polled between blocks; when it turns true the render stops with
    ExitCode::interrupted. Throws RenderError with ExitCode::inputError when the processor does not
    accept the signal's channel count.

    Threading: call from one thread; the processor's own threads may run meanwhile. */
RenderResult renderSignal (juce::AudioProcessor& processor, SignalSource& source, AudioSink& sink,
                           const RenderSettings& settings, const ProgressCallback& progress = {},
                           const std::atomic<bool>* cancel = nullptr);

/** Sets a matching input and output layout of `numChannels` (1 or 2). Throws RenderError with
    ExitCode::inputError when the processor refuses it. */
void setChannelLayout (juce::AudioProcessor& processor, int numChannels);

} // namespace corvo::render
