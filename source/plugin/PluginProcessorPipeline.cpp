// The audio thread's work on one host buffer, stage by stage. processBlock splits the buffer into
// sub-blocks; processChunk runs the stages in order on one of them, in place.

#include "design/BandTypes.h"
#include "dsp/BandSectionRouting.h"
#include "dsp/FiniteCheck.h"
#include "plugin/LatencyModel.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <utility>

namespace
{
// Control rate of a band whose gain moves within a block, at d = 1 (about 1.3 ms at 48 kHz).
constexpr int fineControlSamples = 64;
constexpr float saturationGainThresholdDb = 0.005f;
} // namespace

bool CorvoEQAudioProcessor::saturationWanted() const noexcept
{
    if (saturation.isBusy())
        return true;

    for (int j = 0; j < corvo::NB; ++j)
    {
        const auto& kas = params.kas[(size_t) j];
        if (! corvo::readSwitch (kas.on))
            continue;

        // The type as the raw value truncates, so a corrupt negative value still counts; held to a
        // small range first so no corrupt value overflows the cast.
        const auto rawType = corvo::readValue (kas.type);
        const auto type = std::isfinite (rawType) ? (int) juce::jlimit (-2.0f, 20.0f, rawType) : 0;
        if (corvo::readValue (kas.gain) > saturationGainThresholdDb && corvo::design::saturationDrives (type))
            return true;

        // A bell or shelf whose gain was just turned down still has its smoothed gain to ramp out.
        if (corvo::design::bandShapeClass (juce::jlimit (0, 20, type)) >= 0 &&
            saturation.smoothedGainDb (j) > saturationGainThresholdDb)
            return true;
    }
    return false;
}

int CorvoEQAudioProcessor::subBlockLength (int numSamples) const noexcept
{
    // A dynamic band's gain, or any band still ramping, is updated once per sub-block: coefficients
    // that jump once per large host block would ring audibly, so those blocks are split.
    bool fine = bandFilters.isSettling();

    for (int j = 0; j < corvo::NB && ! fine; ++j)
        fine = corvo::isDynamicBand (params.bands[(size_t) j]) || dynamics.gainDb (j) != 0.0f ||
               bandFilters.lastAppliedOffsetDb (j) != 0.0f || dynamicDeltas.delta (j).sectionCount() > 0;

    return fine ? juce::jmin (fineControlSamples * rateMultiplier.load(), maximumBlockSize)
                : juce::jmax (maximumBlockSize, numSamples);
}

void CorvoEQAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // A restored state invalidates every filter, delay and kernel: start clean, and discard a
    // kernel design that was computed for the old settings. The worker is not woken: waking it
    // takes a lock, and it looks again within 25 ms anyway. The kernels still in the engines belong
    // to the old settings: the engines take in a kernel's length of input again before they count
    // as convolving, as after a mode change, so the old kernel is not heard while the new one is
    // designed.
    if (resetRequested.exchange (false))
    {
        resetSignalPath (corvo::phase::PastSignal::unknown);
        latencyAligner.restart();
        phaseEngines.invalidate();
        lastDesignHash.store (0);
        lastDesignRate.store (0.0);
        ++designRequestCount;
    }

    const auto total = buffer.getNumSamples();
    const auto chunk = subBlockLength (total);

    // A host may send more than it announced; the work buffers are sized for the announced maximum.
    const auto step = juce::jmax (1, juce::jmin (chunk, maximumBlockSize));

    for (int start = 0; start < total || start == 0; start += step)
    {
        processChunk (buffer, start, juce::jmin (step, total - start));
        if (total == 0)
            break;
    }
}

void CorvoEQAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    for (auto ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, startSample, numSamples);

    if (numSamples <= 0)
        return;

    // The solo holds only while the editor keeps polling.
    const auto now = juce::Time::getMillisecondCounter();
    const auto soloIndex = requestedSoloBand (now);

    const auto numChannels = juce::jmin (2, buffer.getNumChannels(), juce::jmax (1, getTotalNumInputChannels()));
    const auto mode = corvo::phaseModeIndex (corvo::readValue (params.phaseMode));
    const auto& phaseMode = corvo::phase::traitsOf (corvo::phase::phaseModeFromIndex (mode));
    const bool convolving = phaseMode.engine != corvo::phase::ConvolutionEngine::none;
    const auto quality = corvo::saturationQualityIndex (corvo::readValue (params.satQuality));

    const auto runSaturationStage = saturationWanted() || quality > 0;

    const float* input[2] = { buffer.getReadPointer (0, startSample),
                              buffer.getReadPointer (numChannels > 1 ? 1 : 0, startSample) };

    // The input as the output will line up with it: same latency, crossfaded when it changes.
    const bool noDelayYet = latencyAligner.currentDelay() < 0;
    latencyAligner.process (input, numChannels, numSamples,
                            corvo::totalLatency (mode, quality, rateMultiplier.load(), getOversamplingLatencyTable()));

    if (mode != modeInEffect.load (std::memory_order_relaxed))
        switchPhaseMode (mode);

    // Auto gain compares the output with the input it lines up with, not the undelayed input.
    const auto autoGainOn = corvo::readSwitch (params.autoGain);
    const auto inputEnergy =
        autoGainOn ? corvo::AutoGain::energy (latencyAligner.alignedChannels(), numChannels, numSamples) : 0.0;

    auto* const* work = workBuffer.getArrayOfWritePointers();
    for (int c = 0; c < numChannels; ++c)
        for (int k = 0; k < numSamples; ++k)
        {
            // A non-finite input sample is dropped here rather than poisoning every filter state.
            const auto x = input[c][k];
            work[c][k] = std::isfinite (x) ? (double) x : 0.0;
        }

    // Natural phase runs the switched-on bands as IIR sections in front of the correction kernel;
    // once a kernel is in place, exactly the bands it was designed to correct.
    std::uint32_t bandsOn = 0;
    for (int j = 0; j < corvo::NB; ++j)
        if (corvo::readSwitch (params.bands[(size_t) j].on))
            bandsOn |= 1u << j;
    const auto iirBandMask = phaseEngines.iirBandMask (mode, bandsOn);

    corvo::BandUpdateContext context;
    context.phaseMode = phaseMode.mode;
    context.iirBandMask = iirBandMask;
    for (int j = 0; j < corvo::NB; ++j)
        context.dynGainDb[(size_t) j] = dynamics.gainDb (j);

    bandFilters.updateBandFilters (params, context, numSamples);

    // The detectors hear the input as the output lines up with it; the first sub-block after a
    // restart has no delayed input yet and listens to the host's. An offset found here reaches the
    // bands from the next sub-block on.
    if (convolving)
        dynamicDeltas.updateDynamicDeltas (params, dynamics, phaseMode.mode, iirBandMask);
    const auto* const* detectorInput = noDelayYet ? input : latencyAligner.alignedChannels();
    dynamics.runDynamicDetectors (params, detectorInput[0], detectorInput[1], numChannels == 2, numSamples);

    tiltFilter.update (params, numSamples);
    passiveFilter.update (params, numSamples);

    if (phaseMode.bandsAsIir)
        corvo::runEqBandSections (bandFilters, params, work, numChannels, numSamples, phaseMode.mode, iirBandMask,
                                  stereoBands);

    // Zero latency runs the tilt and the passive section as IIR filters. Natural phase runs the
    // passive section as IIR filters too, its kernel correcting them towards the analogue form
    // (the whole section in a 1536 d-tap kernel would truncate its lowest band); the tilt lives in
    // the kernel there, and both live in the kernels of the other FIR modes.
    for (int c = 0; c < numChannels; ++c)
    {
        if (phaseMode.tiltAsIir)
            tiltFilter.process (work[c], c, numSamples);
        if (phaseMode.passiveAsIir)
            passiveFilter.process (work[c], c, numSamples);
    }

    bool ready = true;
    if (convolving)
    {
        bool anyBandOn = false;
        for (int j = 0; j < corvo::NB && ! anyBandOn; ++j)
            anyBandOn = corvo::readSwitch (params.bands[(size_t) j].on);
        const auto nothingToDo = ! tiltFilter.isActive() && ! passiveFilter.isEngaged() && ! runSaturationStage &&
                                 quality == 0 && ! anyBandOn;
        ready = runConvolutionPath (mode, numChannels, numSamples, nothingToDo);
    }
    convolutionReady.store (convolving && ready, std::memory_order_relaxed);
    dryReplaceStartsSettled = false;

    amplifier.process (work, numChannels, numSamples, passiveFilter.isEngaged(),
                       corvo::readSwitch (params.pultecUnity));
    air.process (work, numChannels, numSamples, corvo::readValue (params.airLevel),
                 corvo::readChoice (params.airTone, 3));
    autoGain.update (autoGainOn, inputEnergy, work, numChannels, numSamples);

    float* hostChannels[2] = { buffer.getWritePointer (0, startSample),
                               buffer.getWritePointer (numChannels > 1 ? 1 : 0, startSample) };
    juce::AudioBuffer<float> host (hostChannels, numChannels, numSamples);

    outputGain.write (host, work, numChannels, numSamples, autoGain.getValue(), corvo::readValue (params.output),
                      runSaturationStage,
                      [this, numChannels, quality] (juce::AudioBuffer<float>& b, int n)
                      { saturation.process (b, numChannels, n, quality, params); });

    bandSolo.process (hostChannels, numChannels, numSamples, soloIndex, params);

    // Until a FIR mode has its kernel the latency-aligned input is heard, then the processed
    // signal fades in.
    if (convolving && ! ready)
    {
        bypassMixer.jumpToDry();
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::copy (hostChannels[c], latencyAligner.aligned (c), numSamples);
    }
    else
    {
        bypassMixer.process (host, 0, latencyAligner.alignedChannels(), numChannels, numSamples,
                             corvo::readSwitch (params.bypass));
    }

    // Whatever got through, nothing non-finite reaches the host: silence this sub-block and start
    // the next one from clean filters. Every sample is checked, not only the last: a finite input
    // near the top of the float range can overflow in one sample and come back in the next.
    for (int c = 0; c < numChannels; ++c)
    {
        if (! corvo::allFinite (hostChannels[c], numSamples))
        {
            reset();
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::clear (hostChannels[ch], numSamples);
            break;
        }
    }

    // The analyzer hears the output beside the input it lines up with.
    const auto* aligned = latencyAligner.alignedChannels();
    pushAnalyzerSamples (now, hostChannels[0], numChannels > 1 ? hostChannels[1] : nullptr, aligned[0],
                         numChannels > 1 ? aligned[1] : nullptr, numSamples);
}

void CorvoEQAudioProcessor::switchPhaseMode (int mode) noexcept
{
    bandFilters.clearForModeSwitch();
    dynamics.clear();
    dynamicDeltas.clear();

    tiltFilter.clearForModeSwitch();
    passiveFilter.clearForModeSwitch();

    // Every mode starts from the aligned input and fades the processed signal in, so leaving a
    // FIR mode never splices the delayed and the undelayed signal.
    bypassMixer.jumpToDry();

    // The engines restart while the signal carries on: their cleared delay lines are not the true
    // history, so each takes in a kernel's length of input before its output counts.
    phaseEngines.reset (corvo::phase::PastSignal::unknown);
    phaseEngines.invalidate();
    modeInEffect.store (mode);
    ++designRequestCount;
}

bool CorvoEQAudioProcessor::runConvolutionPath (int mode, int numChannels, int numSamples, bool nothingToDo) noexcept
{
    auto* const* work = workBuffer.getArrayOfWritePointers();

    // The engines work on mid and side; a mono input is its own mid.
    if (numChannels == 2)
        for (int k = 0; k < numSamples; ++k)
        {
            const auto l = work[0][k], r = work[1][k];
            work[0][k] = (l + r) * 0.5;
            work[1][k] = (l - r) * 0.5;
        }

    // A flat kernel may give way to the aligned input: fully, from this block on, when the mix
    // between them already rests there (or takes its target at once in the first block).
    const bool fullyBypassed = corvo::readSwitch (params.bypass) && bypassMixer.isFullyBypassed();
    const bool dryHeld = nothingToDo && (dryReplaceStartsSettled ||
                                         (! dryReplaceMix.isSmoothing() && dryReplaceMix.getCurrentValue() >= 1.0f));
    const auto status = phaseEngines.process (mode, work, numChannels, numSamples, fullyBypassed, dryHeld);

    dryReplaceMix.setTargetValue (nothingToDo && status.current && status.flat ? 1.0f : 0.0f);
    if (std::exchange (dryReplaceStartsSettled, false))
        dryReplaceMix.setCurrentAndTargetValue (dryReplaceMix.getTargetValue());

    // A dynamic band's offset reaches the audio through its delta filter, after the kernel.
    dynamicDeltas.process (work, numChannels, numSamples);

    if (numChannels == 2)
        for (int k = 0; k < numSamples; ++k)
        {
            const auto m = work[0][k], s = work[1][k];
            work[0][k] = m + s;
            work[1][k] = m - s;
        }

    // A flat kernel lets the aligned input through unchanged instead of its convolution.
    if (dryReplaceMix.isSmoothing())
    {
        for (int k = 0; k < numSamples; ++k)
        {
            const auto g = (double) dryReplaceMix.getNextValue();
            for (int c = 0; c < numChannels; ++c)
                work[c][k] += ((double) latencyAligner.aligned (c)[k] - work[c][k]) * g;
        }
    }
    else if (dryReplaceMix.getCurrentValue() >= 1.0f)
    {
        for (int c = 0; c < numChannels; ++c)
            for (int k = 0; k < numSamples; ++k)
                work[c][k] = (double) latencyAligner.aligned (c)[k];
    }

    return status.ready;
}
