/*
 * Routes each FIR phase mode to its convolution engine and carries kernels from the worker to the
 * audio thread. designKernel writes taps into the inactive bank of the natural or partitioned
 * engine, and in cut/boost gains into the spectral engine's inactive gain bank, then publishes
 * them and raises kernelsReady and gainsValid. process runs the spectral stage first in cut/boost,
 * schedules the matching kernel's takeover, convolves each channel and reports a ConvolutionStatus
 * built from the engines' generations. invalidate and reset clear the hand-over so the worker has
 * to publish again.
 */
#include "phase/PhaseEngines.h"

#include "phase/PhaseMode.h"

#include <algorithm>

namespace corvo::phase
{

void PhaseEngines::prepare (int rateMultiplier)
{
    // Designs are refused from here until markPrepared, since the engines below are reallocated.
    prepared.store (false, std::memory_order_release);
    d = rateMultiplier;
    natural.prepare (d);
    partitioned.prepare (d);
    spectral.prepare (d);
    kernelsReady.store (false);
    gainsValid.store (false);
}

void PhaseEngines::reset (PastSignal past) noexcept
{
    natural.reset (past);
    partitioned.reset (past);
    spectral.reset();
}

void PhaseEngines::adoptPublishedKernels() noexcept
{
    natural.adoptNewestKernel();
    partitioned.adoptNewestKernel();
}

void PhaseEngines::invalidate() noexcept
{
    // Counting the gains in use as consumed lets designKernel pass its gain-bank check and write
    // the other bank, even if those gains never played.
    spectral.markGainsConsumed (spectral.gainGeneration());
    kernelsReady.store (false);
    gainsValid.store (false);
}

bool PhaseEngines::hasKernelFor (int mode) const noexcept
{
    // Modes without a spectral stage need only a published kernel; cut/boost also needs its gains.
    return kernelsReady.load() && (! traitsOf (phaseModeFromIndex (mode)).spectralStage || gainsValid.load());
}

std::uint32_t PhaseEngines::iirBandMask (int mode, std::uint32_t bandsOn) const noexcept
{
    const auto& kernel = natural.activeMetadata();
    const bool naturalMode = traitsOf (phaseModeFromIndex (mode)).engine == ConvolutionEngine::natural;
    // The kernel's own mask applies only once a kernel is published and it was designed for this
    // very mode; otherwise the switched-on bands run as IIR.
    return naturalMode && kernelsReady.load() && kernel.modeTag == mode ? kernel.iirBandMask : bandsOn;
}

bool PhaseEngines::runSpectralStage (double* const* channels, int numChannels, int numSamples) noexcept
{
    const auto generation = spectral.gainGeneration();
    // The two gain banks alternate with the generation's parity, so generation 5 reads bank 1.
    const auto bank = generation & 1;
    // Without valid cut/boost gains the stage runs with null gains and generation -1.
    const bool gainsUsed = gainsValid.load() && spectral.gainModeTag (bank) == indexOf (PhaseMode::cutBoost);
    for (int c = 0; c < numChannels; ++c)
        spectral.process (channels[c], c, numSamples, gainsUsed ? spectral.gainBank (bank, c) : nullptr,
                          gainsUsed ? generation : -1);
    spectral.markGainsConsumed (generation);

    // A cut/boost kernel is taken over when the signal its gains shaped reaches the kernel's centre:
    // the gains' first frame is heard at `heard`, the partitioned engine delays by B and the kernel by
    // its centre. The takeover then follows the gains' own overlap-add transition, so a band moving
    // between the gains and the kernel is never doubled or lost.
    const auto pending = partitioned.generation();
    if (pending != partitioned.consumed())
    {
        const auto& metadata = partitioned.activeMetadata();
        // -1 when the kernel carries no gains or they are not heard yet; no takeover is scheduled
        // and the check repeats on the next block.
        const auto heard = metadata.gainGeneration >= 0 ? spectral.gainsHeardFrom (metadata.gainGeneration) : -1;
        if (heard >= 0)
            partitioned.scheduleTakeover (pending, heard + partitioned.blockSize() + metadata.delay,
                                          spectral.transitionWeights(), spectral.transitionLength());
    }
    return gainsUsed;
}

ConvolutionStatus PhaseEngines::process (int mode, double* const* channels, int numChannels, int numSamples,
                                         bool bypassed, bool dryIfFlat) noexcept
{
    const auto& traits = traitsOf (phaseModeFromIndex (mode));
    const bool toNatural = traits.engine == ConvolutionEngine::natural;

    if (! toNatural)
        takeOverStrandedKernel (mode);

    const auto designed = kernelsReady.load();
    // Modes without a spectral stage count their gains as used.
    const bool gainsUsed = traits.spectralStage ? runSpectralStage (channels, numChannels, numSamples) : true;

    ConvolutionStatus status;
    const auto& metadata = toNatural ? natural.activeMetadata() : partitioned.activeMetadata();
    status.primed = designed && gainsUsed &&
                    (toNatural ? natural.isPrimed (mode, numChannels) : partitioned.isPrimed (mode, numChannels));
    const bool settled =
        toNatural ? natural.generation() == natural.consumed() : partitioned.generation() == partitioned.consumed();
    // Current means the newest kernel is this mode's, every channel has taken it over, and in
    // cut/boost its gains are consumed too.
    status.current = designed && metadata.modeTag == mode && settled &&
                     (! traits.spectralStage || spectral.consumedGainGeneration() == spectral.gainGeneration());
    status.flat = metadata.isFlat;

    // With active false the engines still take the input in and return it delayed, so their
    // history stays whole.
    const bool active = status.primed && ! bypassed && ! (dryIfFlat && status.current && status.flat);
    for (int c = 0; c < numChannels; ++c)
    {
        // The last channel closes the block, which lets the engine's consumed generation advance.
        const bool last = c == numChannels - 1;
        if (toNatural)
            natural.process (channels[c], c, numSamples, last, active);
        else
            partitioned.process (channels[c], c, numSamples, last, active);
    }

    // Read after process, since readiness depends on the samples the last call returned.
    status.ready = designed && gainsUsed &&
                   (toNatural ? natural.isReady (mode, numChannels) : partitioned.isReady (mode, numChannels));
    return status;
}

void PhaseEngines::takeOverStrandedKernel (int mode) noexcept
{
    // The generation is read before gainsValid: the worker sets gainsValid before it publishes, so
    // a pending cut/boost kernel seen with gainsValid false was published across an invalidation.
    const auto pending = partitioned.generation();
    // Nothing is pending, or the pending kernel carries no gains and is taken over without a
    // schedule.
    if (pending == partitioned.consumed() || partitioned.activeMetadata().gainGeneration < 0)
        return;
    // In cut/boost with valid gains, runSpectralStage schedules the takeover instead.
    if (phaseModeFromIndex (mode) == PhaseMode::cutBoost && gainsValid.load())
        return;
    partitioned.adoptNewestKernel();
}

const KernelMetadata& PhaseEngines::publishedMetadata (PhaseMode mode) const noexcept
{
    return traitsOf (mode).engine == ConvolutionEngine::natural ? natural.activeMetadata()
                                                                : partitioned.activeMetadata();
}

std::vector<float> PhaseEngines::publishedTaps (PhaseMode mode, int channel) const
{
    return traitsOf (mode).engine == ConvolutionEngine::natural ? natural.kernelTaps (channel)
                                                                : partitioned.kernelTaps (channel);
}

int PhaseEngines::publishedGeneration (PhaseMode mode) const noexcept
{
    return traitsOf (mode).engine == ConvolutionEngine::natural ? natural.generation() : partitioned.generation();
}

int PhaseEngines::consumedGeneration (PhaseMode mode) const noexcept
{
    return traitsOf (mode).engine == ConvolutionEngine::natural ? natural.consumed() : partitioned.consumed();
}

int PhaseEngines::readyThreshold (int mode) const noexcept
{
    // The phase mode's own latency (not the reported one, which adds oversampling) in blocks.
    return readyThresholdOf (phaseModeFromIndex (mode), d);
}

bool PhaseEngines::designKernel (int mode, const FirSettings& settings, const std::function<bool()>& stillCurrent,
                                 const std::function<bool()>& shouldStop)
{
    const auto kind = phaseModeFromIndex (mode);
    // A clamped index that differs from mode rejects out-of-range modes (7 clamps to 3); the
    // negated comparison also rejects a NaN sample rate.
    if (! prepared.load (std::memory_order_acquire) || mode != indexOf (kind) || kind == PhaseMode::zeroLatency ||
        ! (settings.sampleRate > 0.0))
        return false;
    const bool toNatural = traitsOf (kind).engine == ConvolutionEngine::natural;
    const bool withGains = traitsOf (kind).spectralStage;

    // The bank to write must be one no channel reads any more.
    if (toNatural ? natural.consumed() != natural.generation() : partitioned.consumed() != partitioned.generation())
        return false;
    if (withGains && spectral.consumedGainGeneration() != spectral.gainGeneration())
        return false;

    // The design writes into result, which the loads below read.
    if (! designer.design (settings, mode, d, result, shouldStop))
        return false;

    const auto shape = kernelShape (mode, d);
    KernelMetadata metadata;
    metadata.length = shape.length;
    metadata.delay = shape.delay;
    metadata.isFlat = result.isFlat;
    metadata.modeTag = mode;
    metadata.iirBandMask = toNatural ? bandsOnMask (settings) : 0;

    if (toNatural)
    {
        const auto P = natural.headLength();
        // Partitions after the head, rounded up: length 1536 with P = 128 gives (1408 + 127) / 128
        // = 11.
        metadata.partitions = (shape.length - P + P - 1) / P;
        if (metadata.partitions < 1 || metadata.partitions > natural.tailPartitions())
            return false;
    }
    else
    {
        const auto B = partitioned.blockSize();
        // Whole blocks, rounded up: linear phase at d = 1 has 32767 taps, giving 64 blocks;
        // cut/boost has 65023 taps, giving 127, within the 128 limit.
        metadata.partitions = (shape.length + B - 1) / B;
        metadata.readyThreshold = readyThreshold (mode);
        if (metadata.partitions < 1 || metadata.partitions > PartitionedEngine::maxPartitions)
            return false;
    }

    const auto bank = toNatural ? natural.inactiveBank() : partitioned.inactiveBank();
    // Both channels are loaded into the inactive bank, which no channel reads.
    for (int c = 0; c < 2; ++c)
    {
        if (toNatural)
            natural.loadKernel (bank, c, result.taps[c].data(), shape.length);
        else
            partitioned.loadKernel (bank, c, result.taps[c].data(), shape.length);
    }

    int gainBank = -1;
    if (withGains)
    {
        gainBank = spectral.inactiveGainBank();
        for (int c = 0; c < 2; ++c)
            std::copy (result.gains[c].begin(), result.gains[c].end(), spectral.gainBank (gainBank, c));
    }

    // Checked after the inactive banks are written but before anything is published, so a dropped
    // design leaves the readers untouched.
    if (stillCurrent != nullptr && ! stillCurrent())
        return false;

    if (withGains)
    {
        // Gains are published and gainsValid set before the kernel, the order
        // takeOverStrandedKernel relies on.
        spectral.publishGains (gainBank, mode);
        metadata.gainGeneration = spectral.gainGeneration();
        gainsValid.store (true);
    }

    if (toNatural)
        natural.publish (bank, metadata);
    else
        partitioned.publish (bank, metadata);

    // Raised only after the kernel is published, so hasKernelFor never reports a kernel not yet in
    // its engine.
    kernelsReady.store (true);
    return true;
}

} // namespace corvo::phase
