#include "plugin/PluginProcessor.h"

#include "plugin/LatencyModel.h"
#include "plugin/StateFile.h"

#include <cmath>

namespace
{
constexpr int timerIntervalMs = 100;
constexpr int workerPollMs = 25;
constexpr int workerStopTimeoutMs = 1000;
constexpr double dryReplaceSeconds = 0.025;
} // namespace

CorvoEQAudioProcessor::CorvoEQAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      juce::Thread ("CorvoEQ FIR"), parameters (*this, nullptr, "PARAMETERS", corvo::createParameterLayout())
{
    params.bind (parameters);
    parameterDefaults = corvo::collectParameterDefaults (*this);
    corvo::sortStateLikeParameters (parameters.state, parameterDefaults);

    startTimer (timerIntervalMs);
    startThread();
}

CorvoEQAudioProcessor::~CorvoEQAudioProcessor()
{
    stopTimer();
    stopThread (workerStopTimeoutMs);
    cancelPendingUpdate();
}

//==============================================================================
const juce::String CorvoEQAudioProcessor::getName() const
{
    return "CorvoEQ";
}
void CorvoEQAudioProcessor::releaseResources() {}
bool CorvoEQAudioProcessor::acceptsMidi() const
{
    return false;
}
bool CorvoEQAudioProcessor::producesMidi() const
{
    return false;
}
// One program. Its name is "Default" because hosts and validators treat an empty program name as
// a fault; there is nothing to switch to or rename.
int CorvoEQAudioProcessor::getNumPrograms()
{
    return 1;
}
int CorvoEQAudioProcessor::getCurrentProgram()
{
    return 0;
}
void CorvoEQAudioProcessor::setCurrentProgram (int) {}
const juce::String CorvoEQAudioProcessor::getProgramName (int)
{
    return "Default";
}
void CorvoEQAudioProcessor::changeProgramName (int, const juce::String&) {}

bool CorvoEQAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

double CorvoEQAudioProcessor::getTailLengthSeconds() const
{
    return corvo::tailLengthSeconds (reportedLatency.load(), rateMultiplier.load(), currentSampleRate.load());
}

//==============================================================================
std::array<int, 3> CorvoEQAudioProcessor::getOversamplingLatencyTable() const noexcept
{
    return { oversamplingLatency[0].load(), oversamplingLatency[1].load(), oversamplingLatency[2].load() };
}

int CorvoEQAudioProcessor::computeLatency() const noexcept
{
    return corvo::totalLatency (corvo::phaseModeIndex (corvo::readValue (params.phaseMode)),
                                corvo::saturationQualityIndex (corvo::readValue (params.satQuality)),
                                rateMultiplier.load(), getOversamplingLatencyTable());
}

void CorvoEQAudioProcessor::updateReportedLatency()
{
    const auto latency = computeLatency();

    if (latency != getLatencySamples())
        setLatencySamples (latency);

    reportedLatency.store (latency);
}

void CorvoEQAudioProcessor::timerCallback()
{
    updateReportedLatency();
}
void CorvoEQAudioProcessor::handleAsyncUpdate()
{
    updateReportedLatency();
}

void CorvoEQAudioProcessor::run()
{
    while (! threadShouldExit())
    {
        if (computeLatency() != reportedLatency.load())
            triggerAsyncUpdate();

        designIfNeeded();
        wait (workerPollMs);
    }
}

void CorvoEQAudioProcessor::stopBackgroundWork()
{
    stopTimer();
    stopThread (workerStopTimeoutMs);
}

//==============================================================================
// The FIR worker's design pass. Cheap when nothing moved: one hash over the parameters.
void CorvoEQAudioProcessor::designIfNeeded()
{
    const auto mode = corvo::phaseModeIndex (corvo::readValue (params.phaseMode));
    if (mode == 0)
        return;

    if (kernelIsCurrent (mode))
        return;

    // Asked again under the lock: a prepare that held it meanwhile has designed this setting already.
    const std::lock_guard<std::mutex> lock (designLock);
    if (! kernelIsCurrent (mode))
        designKernelLocked (mode, corvo::phase::readFirSettings (params, currentSampleRate.load()));
}

bool CorvoEQAudioProcessor::kernelIsCurrent (int mode) const
{
    const auto rate = currentSampleRate.load();
    return phaseEngines.hasKernelFor (mode) && std::abs (rate - lastDesignRate.load()) <= 0.001 &&
           corvo::phase::firParameterHash (corvo::phase::readFirSettings (params, rate)) == lastDesignHash.load();
}

bool CorvoEQAudioProcessor::isKernelCurrent() const
{
    const auto mode = corvo::phaseModeIndex (corvo::readValue (params.phaseMode));
    return mode == 0 || kernelIsCurrent (mode);
}

bool CorvoEQAudioProcessor::designKernelLocked (int mode, const corvo::phase::FirSettings& settings)
{
    const auto request = designRequestCount.load();
    const auto hash = corvo::phase::firParameterHash (settings);
    const auto rate = settings.sampleRate;

    // Published only if nothing asked for another design (prepare, reset, a mode change the audio
    // thread has seen) and the phase mode and rate are still the ones designed for. A design whose
    // band settings moved meanwhile is still published: while a control is dragged every design
    // would otherwise be outdated by the time it is finished and none would ever be heard. The hash
    // remembered is the one designed for, so the next pass designs the newer setting.
    const auto stillCurrent = [this, request, mode, rate]
    {
        return designRequestCount.load() == request &&
               corvo::phaseModeIndex (corvo::readValue (params.phaseMode)) == mode &&
               std::abs (currentSampleRate.load() - rate) <= 0.001;
    };
    // Only the worker itself is told to stop mid-design (the processor is going away). Once the
    // worker has been stopped for good, designs asked for on other threads (prepare, the harnesses'
    // passes) run to the end: the worker's exit flag stays set after it has ended.
    const auto shouldStop = [this] { return juce::Thread::getCurrentThread() == this && threadShouldExit(); };

    if (! phaseEngines.designKernel (mode, settings, stillCurrent, shouldStop))
        return false;

    lastDesignHash.store (hash);
    lastDesignRate.store (rate);
    return true;
}

bool CorvoEQAudioProcessor::designKernelNow (int mode)
{
    const std::lock_guard<std::mutex> lock (designLock);
    return designKernelLocked (mode, corvo::phase::readFirSettings (params, currentSampleRate.load()));
}

//==============================================================================
void CorvoEQAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    ++designRequestCount;
    const std::lock_guard<std::mutex> lock (designLock);

    currentSampleRate.store (sampleRate);
    const auto d = corvo::rateMultiplierFor (sampleRate);
    rateMultiplier.store (d);
    maximumBlockSize = maximumExpectedSamplesPerBlock < 2 ? 1 : maximumExpectedSamplesPerBlock;
    phaseEngines.prepare (d);

    bandFilters.prepare (sampleRate, params);
    dynamics.prepare (sampleRate);
    dynamicDeltas.prepare (sampleRate);

    tiltFilter.prepare (sampleRate, params);
    passiveFilter.prepare (sampleRate, params);

    const auto unity = corvo::readSwitch (params.pultecUnity);
    amplifier.prepare (sampleRate, maximumBlockSize, unity);
    air.prepare (sampleRate, corvo::readValue (params.airLevel));
    autoGain.prepare (sampleRate);
    outputGain.prepare (sampleRate, corvo::readValue (params.output));

    workBuffer.setSize (2, juce::jmax (minimumWorkLength, 2 * maximumBlockSize), false, false, true);
    workBuffer.clear();
    bandSolo.prepare (sampleRate);
    bypassMixer.prepare (sampleRate, corvo::readSwitch (params.bypass));

    saturation.prepare (sampleRate, maximumBlockSize, params);
    const auto& table = saturation.latencyTable();
    for (size_t i = 0; i < table.size(); ++i)
        oversamplingLatency[i].store (table[i]);

    latencyAligner.prepare (
        sampleRate, juce::jmax (table[1], table[2]) + corvo::phaseModeLatency ((int) corvo::PhaseMode::cutBoost, d) + 1,
        maximumBlockSize);

    dryReplaceMix.reset (sampleRate, dryReplaceSeconds);
    dryReplaceMix.setCurrentAndTargetValue (1.0f);
    convolutionReady.store (false);

    phaseEngines.reset();
    phaseEngines.invalidate();
    lastDesignHash.store (0);
    lastDesignRate.store (0.0);
    const auto mode = corvo::phaseModeIndex (corvo::readValue (params.phaseMode));
    modeInEffect.store (mode);

    // Only the writer's position moves here: the editor may be pulling on the message thread.
    analyzerFeed.clear();

    updateReportedLatency();

    // Audio starts with a valid kernel: the first design runs here, before any block, and the
    // engines play it from the first sample on (their cleared delay lines are the silence before).
    phaseEngines.markPrepared();
    if (mode != 0 && designKernelLocked (mode, corvo::phase::readFirSettings (params, sampleRate)))
        phaseEngines.adoptPublishedKernels();

    // The first block takes the dry replacement's target at once, as every smoother here did.
    dryReplaceStartsSettled = true;
}

//==============================================================================
void CorvoEQAudioProcessor::pushAnalyzerSamples (juce::uint32 blockStartMs, const float* postLeft,
                                                 const float* postRight, const float* preLeft, const float* preRight,
                                                 int numSamples) noexcept
{
    analyzerFeed.pushAnalyzerSamples (blockStartMs, postLeft, postRight, preLeft, preRight, numSamples);
}

int CorvoEQAudioProcessor::pullAnalyzerSamples (float* postOut, float* preOut, int maxSamples,
                                                bool* discardedStale) noexcept
{
    return analyzerFeed.pullAnalyzerSamples (juce::Time::getMillisecondCounter(), postOut, preOut, maxSamples,
                                             discardedStale);
}

void CorvoEQAudioProcessor::requestSolo (int band, juce::uint32 nowMs) noexcept
{
    soloRequest.store (band, std::memory_order_relaxed);
    keepSoloAlive (nowMs);
}

void CorvoEQAudioProcessor::keepSoloAlive (juce::uint32 nowMs) noexcept
{
    // 0 is the "never" mark: a counter that reads exactly 0 stamps 1.
    soloHeartbeatMs.store (nowMs == 0 ? 1u : nowMs, std::memory_order_relaxed);
}

int CorvoEQAudioProcessor::requestedSoloBand (juce::uint32 nowMs) const noexcept
{
    const auto elapsed = corvo::millisecondsSincePoll (nowMs, soloHeartbeatMs.load (std::memory_order_relaxed));
    return elapsed > (std::int64_t) soloTimeoutMs ? -1 : soloRequest.load (std::memory_order_relaxed);
}

void CorvoEQAudioProcessor::reset()
{
    resetSignalPath (corvo::phase::PastSignal::silent);
}

void CorvoEQAudioProcessor::resetSignalPath (corvo::phase::PastSignal enginePast) noexcept
{
    bandFilters.reset();
    dynamics.reset();
    dynamicDeltas.reset();
    bandSolo.reset();

    tiltFilter.reset();
    passiveFilter.reset();
    amplifier.reset();
    air.reset();
    saturation.reset();
    phaseEngines.reset (enginePast);
    latencyAligner.clear();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CorvoEQAudioProcessor();
}
