#include "phase/PhaseEngines.h"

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
    if (mode == 3 && gainsValid.load())
        return;
    partitioned.adoptNewestKernel();
}

int PhaseEngines::readyThreshold (int mode) const noexcept
{
    // The phase mode's own latency (not the reported one, which adds oversampling) in blocks.
    const auto latency = mode == 2 ? 16896 * d - 1 : 37120 * d - 1;
    const auto B = partitioned.blockSize();
    return std::clamp ((latency + B - 1) / B, 1, PartitionedEngine::maxPartitions);
}

bool PhaseEngines::designKernel (int mode, const FirSettings& settings, const std::function<bool()>& stillCurrent,
                                 const std::function<bool()>& shouldStop)
{
    if (! prepared.load (std::memory_order_acquire) || mode < 1 || mode > 3 || ! (settings.sampleRate > 0.0))
        return false;

    // The bank to write must be one no channel reads any more.
    if (mode == 1 ? natural.consumed() != natural.generation() : partitioned.consumed() != partitioned.generation())
        return false;
    if (mode == 3 && spectral.consumedGainGeneration() != spectral.gainGeneration())
        return false;

    if (! designer.design (settings, mode, d, result, shouldStop))
        return false;

    const auto shape = kernelShape (mode, d);
    KernelMetadata metadata;
    metadata.length = shape.length;
    metadata.delay = shape.delay;
    metadata.isFlat = result.isFlat;
    metadata.modeTag = mode;
    metadata.iirBandMask = mode == 1 ? bandsOnMask (settings) : 0;

    if (mode == 1)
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

    const auto bank = mode == 1 ? natural.inactiveBank() : partitioned.inactiveBank();
    for (int c = 0; c < 2; ++c)
    {
        if (mode == 1)
            natural.loadKernel (bank, c, result.taps[c].data(), shape.length);
        else
            partitioned.loadKernel (bank, c, result.taps[c].data(), shape.length);
    }

    int gainBank = -1;
    if (mode == 3)
    {
        gainBank = spectral.inactiveGainBank();
        for (int c = 0; c < 2; ++c)
            std::copy (result.gains[c].begin(), result.gains[c].end(), spectral.gainBank (gainBank, c));
    }

    if (stillCurrent != nullptr && ! stillCurrent())
        return false;

    if (mode == 3)
    {
        spectral.publishGains (gainBank, 3);
        metadata.gainGeneration = spectral.gainGeneration();
        gainsValid.store (true);
    }

    if (mode == 1)
        natural.publish (bank, metadata);
    else
        partitioned.publish (bank, metadata);

    kernelsReady.store (true);
    return true;
}

} // namespace corvo::phase
