#pragma once

#include "dsp/AirStage.h"
#include "dsp/AmplifierStage.h"
#include "dsp/AutoGain.h"
#include "dsp/BandFilterBank.h"
#include "dsp/BandSolo.h"
#include "dsp/BypassMixer.h"
#include "dsp/CascadeRunner.h"
#include "dsp/DynamicBands.h"
#include "dsp/DynamicDelta.h"
#include "dsp/LatencyAligner.h"
#include "dsp/OutputGain.h"
#include "dsp/PassiveFilter.h"
#include "dsp/SaturationStage.h"
#include "dsp/TiltFilter.h"
#include "parameters/ParameterPointers.h"
#include "phase/PhaseEngines.h"
#include "plugin/AnalyzerFeed.h"
#include "plugin/StateFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>

/** The Sorrel EQ processor: the one object a host instantiates.

    It owns the parameter tree, every piece of DSP state, the background worker "CorvoEQ FIR" and a
    100 ms message-thread timer that keeps the reported latency current.

    Threading:
    - audio thread: processBlock only; reads parameters through the raw atomic pointers and never
      allocates, locks or waits;
    - host thread in prepareToPlay: holds the design lock for the whole call;
    - worker "CorvoEQ FIR" (run): checks the latency every 25 ms and triggers the asynchronous
      update when it has moved; designs kernels under the design lock;
    - message thread: construction, destruction, editor, timerCallback and handleAsyncUpdate;
    - any host thread: getStateInformation / setStateInformation (the tree's own lock; a restore
      hands the DSP reset to the audio thread through resetRequested).
*/
class CorvoEQAudioProcessor : public juce::AudioProcessor,
                              private juce::Timer,
                              private juce::Thread,
                              private juce::AsyncUpdater
{
public:
    CorvoEQAudioProcessor();
    ~CorvoEQAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    /** The editor is linked in by role: the plug-ins get the web editor (editor/EditorEntry.cpp),
        sorrel-render and the DSP tests none (plugin/HeadlessEntry.cpp). */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Validates, migrates and loads a "PARAMETERS" element; true when the tree was replaced.
        Fed an empty "PARAMETERS" element it returns every parameter to its default. */
    bool restoreStateFromXml (const juce::XmlElement& element);

    /** The parameter tree (state identifier "PARAMETERS"). */
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    /** Raw-value pointers of every parameter. */
    const corvo::ParameterPointers& getParameterPointers() const noexcept { return params; }

    /** The latency the current parameters call for (phase mode plus saturation oversampling). */
    int computeLatency() const noexcept;

    /** Sets the host latency from the current parameters when it differs, and stores it in
        reportedLatency. Message thread (or the host thread in prepare). */
    void updateReportedLatency();

    /** The latency last reported to the host, in samples. */
    int getReportedLatency() const noexcept { return reportedLatency.load(); }

    /** Sample rate and rate multiplier d of the last prepare (44100 and 1 before it). */
    double getCurrentSampleRate() const noexcept { return currentSampleRate.load(); }
    int getRateMultiplier() const noexcept { return rateMultiplier.load(); }
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

    /** Latency of each saturation quality, measured on the oversamplers at the last prepare. */
    std::array<int, 3> getOversamplingLatencyTable() const noexcept;

    /** Set by a state restore, consumed by the next block, which clears all DSP state. */
    bool isResetPending() const noexcept { return resetRequested.load(); }

    /** The band filters as they run (their designs give the response the audio follows). */
    const corvo::BandFilterBank& getBandFilters() const noexcept { return bandFilters; }
    const corvo::TiltFilter& getTiltFilter() const noexcept { return tiltFilter; }
    const corvo::PassiveFilter& getPassiveFilter() const noexcept { return passiveFilter; }
    const corvo::AmplifierStage& getAmplifierStage() const noexcept { return amplifier; }
    const corvo::SaturationStage& getSaturationStage() const noexcept { return saturation; }

    /** The sub-block length processBlock uses now for a buffer of numSamples: 64 d samples (at most
        the maximum block size) while any band is dynamic or its gain still moves, else the whole
        buffer. Audio thread (or between blocks). */
    int subBlockLength (int numSamples) const noexcept;

    /** The dynamic bands' detectors, offsets and meters. */
    const corvo::DynamicBands& getDynamicBands() const noexcept { return dynamics; }
    const corvo::DynamicDeltas& getDynamicDeltas() const noexcept { return dynamicDeltas; }
    const corvo::BandSolo& getBandSolo() const noexcept { return bandSolo; }

    /** The phase mode the audio currently runs in. */
    int getModeInEffect() const noexcept { return modeInEffect.load(); }

    //==============================================================================
    // FIR phase modes

    /** The FIR modes' front door (engines and their kernel hand-over), read-only, for tools and tests. */
    const corvo::phase::PhaseEngines& getPhaseEngines() const noexcept { return phaseEngines; }

    /** Designs and publishes the kernel of `mode` for the current parameters, as the worker does,
        under the design lock; true when a kernel was published. For tools and tests that do not want to
        wait for the worker's next pass. */
    bool designKernelNow (int mode);

    /** Stops the worker "CorvoEQ FIR" and the latency timer for good. For harnesses whose results must
        not depend on thread timing (the fuzzers): they call designIfNeeded() wherever the worker could
        have woken. */
    void stopBackgroundWork();

    /** The worker's design pass: designs when the hash, the rate or a missing kernel calls for it. */
    void designIfNeeded();

    /** True when the worker has nothing to design: the kernel (and in cut/boost its gains) for the
        current settings, phase mode and rate has been published. It may not be playing yet. */
    bool isKernelCurrent() const;

    /** True when the last block of a FIR mode was convolved by a ready engine (not the aligned input). */
    bool isConvolutionReady() const noexcept { return convolutionReady.load (std::memory_order_relaxed); }

    /** True when a flat kernel has let the aligned input replace the convolution completely. Audio
        thread, or between blocks. */
    bool isDryReplaced() const noexcept
    {
        return ! dryReplaceMix.isSmoothing() && dryReplaceMix.getCurrentValue() >= 1.0f;
    }

    //==============================================================================
    // Band solo: the editor (or a tool) asks to hear one band alone and keeps asking. A request holds
    // only while it is kept alive: one not refreshed for more than soloTimeoutMs lapses, so an
    // editor that stops ticking (closed, hung, its host suspended) never leaves a band soloed.

    /** A request not kept alive for longer than this (ms) lapses. */
    static constexpr juce::uint32 soloTimeoutMs = 1000;

    /** Asks to hear `band` (0-based) alone from now on; -1, or any index outside the bands, asks for
        the full mix. Also keeps the request alive as of `nowMs` (the millisecond counter).
        Threading: message thread (or a tool's render thread); the audio thread reads it lock-free. */
    void requestSolo (int band, juce::uint32 nowMs = juce::Time::getMillisecondCounter()) noexcept;

    /** Keeps the current request alive as of `nowMs`; the editor calls it on every tick. */
    void keepSoloAlive (juce::uint32 nowMs = juce::Time::getMillisecondCounter()) noexcept;

    /** The band last asked for (-1: none), whether or not the request has lapsed. */
    int getSoloRequest() const noexcept { return soloRequest.load (std::memory_order_relaxed); }

    //==============================================================================
    // The analyzer feed from the audio thread to the editor (see corvo::AnalyzerFeed).

    /** Audio thread, at the end of each block: the block's output and its latency-aligned input.
        `blockStartMs` is the millisecond counter read at the start of the block. */
    void pushAnalyzerSamples (juce::uint32 blockStartMs, const float* postLeft, const float* postRight,
                              const float* preLeft, const float* preRight, int numSamples) noexcept;

    /** Message thread: records the poll and copies up to maxSamples pending samples; see
        corvo::AnalyzerFeed::pullAnalyzerSamples. */
    int pullAnalyzerSamples (float* postOut, float* preOut, int maxSamples, bool* discardedStale = nullptr) noexcept;

    /** The dynamic bands' 48 meter values: 24 offsets in dB, then 24 detector levels in dB. */
    const std::array<std::atomic<float>, corvo::DynamicBands::meterCount>& bandDynMeters() const noexcept
    {
        return dynamics.bandDynMeters();
    }

    /** The band the solo stage should audition now: the request while it was kept alive within the
        timeout (a refresh stamped during the block counts as just now), else -1. Audio thread. */
    int requestedSoloBand (juce::uint32 nowMs) const noexcept;

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void run() override;

    /** One sub-block of the pipeline, in place on `numSamples` samples from `startSample`. */
    void processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    /** reset(): clears every filter, detector, engine and delay state. `enginePast` tells the FIR
        engines whether they may play the kernels they hold from the first sample on (silent) or must
        take in a kernel's length of input first (unknown). */
    void resetSignalPath (corvo::phase::PastSignal enginePast) noexcept;

    /** Clears every band, tilt, detector and engine state for a new phase mode. */
    void switchPhaseMode (int mode) noexcept;

    /** Designs `mode` under designLock (held by the caller) and, on success, records the design as
        the worker's last one. */
    bool designKernelLocked (int mode, const corvo::phase::FirSettings& settings);

    /** isKernelCurrent for a FIR mode the caller has already read (the worker's pass reads it once). */
    bool kernelIsCurrent (int mode) const;

    /** Steps 2 to 11 of the FIR modes' signal path on the work channels: mid/side, the mode's engines,
        the dynamic deltas, back to left/right and the dry replacement. Returns whether the engine was
        ready (convolved output, not its delayed input). */
    bool runConvolutionPath (int mode, int numChannels, int numSamples, bool nothingToDo) noexcept;

    /** True when the saturation layer has something to do: a band acting, one that is still fading,
        or a band of a bell or shelf shape whose smoothed gain is still on its way down. */
    bool saturationWanted() const noexcept;

    juce::AudioProcessorValueTreeState parameters;
    corvo::ParameterPointers params;
    std::vector<corvo::ParameterDefault> parameterDefaults;

    int maximumBlockSize = 512;

    // Read by the worker's latency check and the host's tail query without designLock.
    std::atomic<double> currentSampleRate { 44100.0 };
    std::atomic<int> rateMultiplier { 1 };
    std::array<std::atomic<int>, 3> oversamplingLatency {};

    // The pipeline's stages, in the order the audio meets them.
    corvo::LatencyAligner latencyAligner;
    corvo::BandFilterBank bandFilters;
    corvo::DynamicBands dynamics;
    corvo::DynamicDeltas dynamicDeltas;
    corvo::StereoCascadeList stereoBands;
    corvo::TiltFilter tiltFilter;
    corvo::PassiveFilter passiveFilter;
    corvo::AmplifierStage amplifier;
    corvo::AirStage air;
    corvo::AutoGain autoGain;
    corvo::SaturationStage saturation;
    corvo::OutputGain outputGain;
    corvo::BandSolo bandSolo;
    corvo::BypassMixer bypassMixer;

    /** 64-bit working copy of the signal between the input copy and the write-back; at least this
        long, so stages that work in larger pieces always fit. */
    static constexpr int minimumWorkLength = 4096;
    juce::AudioBuffer<double> workBuffer;

    std::atomic<int> modeInEffect { 0 };

    // FIR phase modes: engines and hand-over flags, the dry replacement of a flat kernel, and the
    // worker's memory of its last successful design (cleared by prepare and by a requested reset).
    corvo::phase::PhaseEngines phaseEngines;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dryReplaceMix;
    bool dryReplaceStartsSettled = false; // set by prepare: the next FIR block jumps to its target
    std::atomic<std::uint64_t> lastDesignHash { 0 };
    std::atomic<double> lastDesignRate { 0.0 };
    std::atomic<bool> convolutionReady { false };
    std::atomic<bool> resetRequested { false };
    std::atomic<int> reportedLatency { 0 };

    // Kernel designs: a design in flight is discarded when the request count moved since it started
    // (prepare, phase-mode change, reset). Prepare holds the lock for its whole duration, the worker
    // around each design.
    std::atomic<int> designRequestCount { 0 };
    std::mutex designLock;

    // The solo request and its heartbeat (millisecond counter, 0: never): message thread writes,
    // audio thread reads, plain 32-bit values.
    std::atomic<int> soloRequest { -1 };
    std::atomic<juce::uint32> soloHeartbeatMs { 0 };

    // The analyzer's last pull (0: never), the gate of its feed.
    std::atomic<juce::uint32> analyzerPollMs { 0 };
    corvo::AnalyzerFeed analyzerFeed { analyzerPollMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvoEQAudioProcessor)
};
