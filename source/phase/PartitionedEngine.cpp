#include "phase/PartitionedEngine.h"

#include "phase/PhaseMode.h"

#include <algorithm>
#include <limits>

namespace corvo::phase
{

namespace
{
    constexpr int blockAtUnitRate = partitionedBlockAtUnitRate;
    constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

    // The largest partition, in blocks: a larger transform would take a large share of one block.
    constexpr int largestPartitionInBlocks = 16;
} // namespace

PartitionLayout PartitionedEngine::layoutFor (int rateMultiplier)
{
    const auto block = blockAtUnitRate * rateMultiplier;
    // The layout serves both kernels the engine convolves.
    const auto linear = traitsOf (PhaseMode::linearPhase).kernelLength.at (rateMultiplier);
    const auto cutBoost = traitsOf (PhaseMode::cutBoost).kernelLength.at (rateMultiplier);
    return choosePartitionLayout ({ linear, cutBoost }, block, block, largestPartitionInBlocks * block);
}

void PartitionedEngine::prepare (int rateMultiplier)
{
    // A host may prepare again at the same rate (a new block size, a restart of its engine): the
    // buffers keep their size, so only the state and the banks' metadata start over. Reallocating
    // here would zero several megabytes each time.
    if (B == blockAtUnitRate * rateMultiplier)
    {
        kernels.clearMetadata();
        convolver.forgetKernels();
        reset();
        return;
    }

    B = blockAtUnitRate * rateMultiplier;
    convolver.prepare (layoutFor (rateMultiplier), channels);

    kernels.clearMetadata();

    for (auto& cs : state)
    {
        cs.input.assign ((size_t) B, 0.0);
        cs.output.assign ((size_t) B, 0.0);
    }

    oldResult.assign ((size_t) B, 0.0f);
    newResult.assign ((size_t) B, 0.0f);
    reset();
}

void PartitionedEngine::reset (PastSignal past) noexcept
{
    // Silence before the reset: the cleared history is the whole true history, and the cleared
    // output block is exactly the convolution of that silence.
    const bool silentPast = past == PastSignal::silent;

    convolver.reset();
    for (auto& cs : state)
    {
        std::fill (cs.input.begin(), cs.input.end(), 0.0);
        std::fill (cs.output.begin(), cs.output.end(), 0.0);
        cs.fill = silentPast ? maxPartitions : 0;
        cs.position = 0;
        cs.convolvedLastBlock = silentPast;
        cs.playedOnlyConvolved = silentPast;
        cs.clock = 0;
    }

    scheduledGeneration = -1;
    scheduledWeights = nullptr;
    kernels.reset();
}

void PartitionedEngine::loadKernel (int bankIndex, int channel, const float* taps, int length) noexcept
{
    convolver.loadKernel (bankIndex, channel, taps, std::min (length, maxPartitions * B));
}

void PartitionedEngine::publish (int bankIndex, const KernelMetadata& metadata) noexcept
{
    kernels.publish (bankIndex, metadata);
}

void PartitionedEngine::scheduleTakeover (int generation, std::int64_t startSample, const float* weights,
                                          int length) noexcept
{
    scheduledGeneration = generation;
    scheduledStart = startSample;
    scheduledWeights = weights;
    scheduledLength = length;
}

void PartitionedEngine::adoptNewestKernel() noexcept
{
    scheduledGeneration = -1;
    scheduledWeights = nullptr;
    kernels.adoptNewest();
}

bool PartitionedEngine::takeoverScheduled (int generation) const noexcept
{
    return scheduledGeneration == generation;
}

std::int64_t PartitionedEngine::takeoverStartFor (int generation, std::int64_t blockStart) const noexcept
{
    // A kernel without spectral gains crossfades over the block that starts now.
    if (kernels.metadata (generation).gainGeneration < 0)
        return blockStart;
    return takeoverScheduled (generation) ? scheduledStart : never;
}

void PartitionedEngine::convolve (int channel, int generation, float* result) noexcept
{
    convolver.convolve (channel, generation & 1, generation, result);
}

void PartitionedEngine::blockBoundary (int channel, bool active) noexcept
{
    auto& cs = state[(size_t) channel];

    convolver.pushInput (channel, cs.input.data());
    cs.fill = std::min (cs.fill + 1, maxPartitions);

    const auto blockStart = cs.clock;
    const auto current = kernels.channelGeneration (channel);
    const auto generation = kernels.generation();
    const bool pending = generation != current;
    const auto start = pending ? takeoverStartFor (generation, blockStart) : never;

    if (! active)
    {
        for (int k = 0; k < B; ++k)
            cs.output[(size_t) k] = cs.input[(size_t) k];
        if (pending && start < blockStart + B)
            kernels.takeOver (channel, generation);
        cs.convolvedLastBlock = false;
    }
    else
    {
        const bool sameMode = pending && kernels.metadata (current).modeTag == kernels.metadata (generation).modeTag;

        if (pending && ! sameMode && start <= blockStart)
            kernels.takeOver (channel, generation); // another mode's kernel: switched in at once

        if (pending && sameMode && start < blockStart + B)
        {
            convolve (channel, current, oldResult.data());
            convolve (channel, generation, newResult.data());
            // A kernel without spectral gains crossfades linearly over this block; one with gains
            // follows their overlap-add transition from the scheduled time.
            if (kernels.metadata (generation).gainGeneration < 0)
                kernels.startCrossfade (channel, blockStart, nullptr, B);
            else
                kernels.startCrossfade (channel, scheduledStart, scheduledWeights, scheduledLength);

            double lastWeight = 0.0;
            for (int k = 0; k < B; ++k)
            {
                const auto w = kernels.crossfadeWeight (channel, blockStart + k);
                const auto o = (double) oldResult[(size_t) k];
                cs.output[(size_t) k] = o + w * ((double) newResult[(size_t) k] - o);
                lastWeight = w;
            }
            if (lastWeight >= 1.0)
                kernels.takeOver (channel, generation);
        }
        else
        {
            convolve (channel, kernels.channelGeneration (channel), newResult.data());
            for (int k = 0; k < B; ++k)
                cs.output[(size_t) k] = (double) newResult[(size_t) k];
        }
        cs.convolvedLastBlock = true;
    }

    convolver.endTick (channel);
    cs.position = 0;
}

void PartitionedEngine::process (double* samples, int channel, int numSamples, bool isLastChannel, bool active) noexcept
{
    auto& cs = state[(size_t) channel];

    // The samples played before a block boundary come from the block before it: a call counts as
    // convolved only when every block it played from was.
    bool onlyConvolved = cs.convolvedLastBlock;
    for (int i = 0; i < numSamples;)
    {
        // Up to the next block boundary: each sample goes in and the one a block older comes out.
        const auto span = std::min (numSamples - i, B - cs.position);
        auto* in = cs.input.data() + cs.position;
        const auto* out = cs.output.data() + cs.position;
        for (int k = 0; k < span; ++k)
        {
            in[k] = samples[i + k];
            samples[i + k] = out[k];
        }
        i += span;
        cs.position += span;
        cs.clock += span;

        if (cs.position == B)
        {
            blockBoundary (channel, active);
            if (i < numSamples)
                onlyConvolved = onlyConvolved && cs.convolvedLastBlock;
        }
    }
    if (numSamples > 0)
        cs.playedOnlyConvolved = onlyConvolved;

    if (! isLastChannel)
        return;

    // A channel above the last one does not run (mono input): it follows channel 0. The worker may
    // overwrite the other bank only when no channel reads it any more.
    kernels.closeBlock (channel);
}

std::vector<float> PartitionedEngine::kernelTaps (int channel) const
{
    return convolver.kernelTaps (generation() & 1, channel, std::max (0, activeMetadata().length));
}

bool PartitionedEngine::isPrimed (int mode, int numChannels) const noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& cs = state[(size_t) c];
        const auto& metadata = kernels.channelMetadata (c);
        if (metadata.modeTag != mode || cs.fill < metadata.readyThreshold)
            return false;
    }
    return true;
}

bool PartitionedEngine::isReady (int mode, int numChannels) const noexcept
{
    if (! isPrimed (mode, numChannels))
        return false;
    for (int c = 0; c < numChannels; ++c)
        if (! state[(size_t) c].playedOnlyConvolved)
            return false;
    return true;
}

} // namespace corvo::phase
