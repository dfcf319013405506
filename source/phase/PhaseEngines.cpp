#include "phase/PhaseEngines.h"

#include "phase/PhaseMode.h"

#include <algorithm>

namespace corvo::phase
{

void PhaseEngines::prepare (int rateMultiplier)
{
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

void PhaseEngines::takeOverStrandedKernel (int mode) noexcept
{
    // The generation is read before gainsValid: the worker sets gainsValid before it publishes, so
    // a pending cut/boost kernel seen with gainsValid false was published across an invalidation.
    const auto pending = partitioned.generation();
    if (pending == partitioned.consumed() || partitioned.activeMetadata().gainGeneration < 0)
        return;
    if (phaseModeFromIndex (mode) == PhaseMode::cutBoost && gainsValid.load())
        return;
    partitioned.adoptNewestKernel();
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
        metadata.partitions = (shape.length - P + P - 1) / P;
        if (metadata.partitions < 1 || metadata.partitions > NaturalPhaseEngine::partitions)
            return false;
    }
    else
    {
        const auto B = partitioned.blockSize();
        metadata.partitions = (shape.length + B - 1) / B;
        metadata.readyThreshold = readyThreshold (mode);
        if (metadata.partitions < 1 || metadata.partitions > PartitionedEngine::maxPartitions)
            return false;
    }

    const auto bank = toNatural ? natural.inactiveBank() : partitioned.inactiveBank();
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

    if (stillCurrent != nullptr && ! stillCurrent())
        return false;

    if (withGains)
    {
        spectral.publishGains (gainBank, mode);
        metadata.gainGeneration = spectral.gainGeneration();
        gainsValid.store (true);
    }

    if (toNatural)
        natural.publish (bank, metadata);
    else
        partitioned.publish (bank, metadata);

    kernelsReady.store (true);
    return true;
}

} // namespace corvo::phase
