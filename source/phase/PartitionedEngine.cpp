#include "phase/PartitionedEngine.h"

#include "phase/SpectrumMath.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace corvo::phase
{

namespace
{
    constexpr int blockAtUnitRate = 512;
    constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
} // namespace

void PartitionedEngine::prepare (int rateMultiplier)
{
    // A host may prepare again at the same rate (a new block size, a restart of its engine): the
    // buffers keep their size, so only the state and the banks' metadata start over. Reallocating
    // here would zero several megabytes each time.
    if (fft != nullptr && B == blockAtUnitRate * rateMultiplier)
    {
        for (auto& bank : banks)
            bank.metadata = KernelMetadata {};
        reset();
        return;
    }

    B = blockAtUnitRate * rateMultiplier;
    fftSize = 2 * B;
    binStride = alignedStride ((size_t) (fftSize / 2 + 1));
    stride = 2 * binStride;
    interleaved = allocateFloats ((size_t) fftSize + 2);
    loaderSpectrum = allocateFloats ((size_t) fftSize + 2);
    fft = std::make_unique<RealFft> (fftSize);

    for (auto& bank : banks)
    {
        bank.spectra = allocateFloats ((size_t) channels * maxPartitions * stride);
        bank.metadata = KernelMetadata {};
    }

    for (auto& cs : state)
    {
        cs.input.assign ((size_t) (2 * B), 0.0);
        cs.output.assign ((size_t) B, 0.0);
        cs.fdl = allocateFloats ((size_t) maxPartitions * stride);
    }

    timeWork = allocateFloats ((size_t) fftSize);
    accumulator = allocateFloats (stride);
    oldResult = allocateFloats ((size_t) fftSize);
    newResult = allocateFloats ((size_t) fftSize);
    loaderTime = allocateFloats ((size_t) fftSize);
    reset();
}

void PartitionedEngine::reset (PastSignal past) noexcept
{
    const auto current = kernelGeneration.load (std::memory_order_acquire);
    // Silence before the reset: the cleared delay line is the whole true history, and the cleared
    // output block is exactly the convolution of that silence.
    const bool silentPast = past == PastSignal::silent;

    for (auto& cs : state)
    {
        std::fill (cs.input.begin(), cs.input.end(), 0.0);
        std::fill (cs.output.begin(), cs.output.end(), 0.0);
        if (cs.fdl != nullptr)
            std::memset (cs.fdl.get(), 0, sizeof (float) * maxPartitions * stride);
        cs.slot = 0;
        cs.fill = silentPast ? maxPartitions : 0;
        cs.position = 0;
        cs.generation = current;
        cs.convolvedLastBlock = silentPast;
        cs.playedOnlyConvolved = silentPast;
        cs.clock = 0;
    }

    scheduledGeneration = -1;
    scheduledWeights = nullptr;
    consumedGeneration.store (current, std::memory_order_release);
}

float* PartitionedEngine::partition (const Bank& bank, int channel, int index) const noexcept
{
    return bank.spectra.get() + ((size_t) channel * maxPartitions + (size_t) index) * stride;
}

void PartitionedEngine::loadKernel (int bankIndex, int channel, const float* taps, int length) noexcept
{
    auto& bank = banks[(size_t) bankIndex];
    const auto count = std::min (maxPartitions, (length + B - 1) / B);
    // FFTW's transform pair scales by the FFT size; the kernel takes the 1/size back out.
    const auto scale = 1.0f / (float) fftSize;

    for (int p = 0; p < count; ++p)
    {
        auto* time = loaderTime.get();
        std::fill (time, time + fftSize, 0.0f);
        const auto first = p * B;
        const auto n = std::min (B, length - first);
        for (int k = 0; k < n; ++k)
            time[k] = taps[first + k] * scale;

        fft->forward (time, loaderSpectrum.get());
        splitSpectrum (loaderSpectrum.get(), partition (bank, channel, p), fftSize / 2 + 1, binStride);
    }
}

void PartitionedEngine::publish (int bankIndex, const KernelMetadata& metadata) noexcept
{
    banks[(size_t) bankIndex].metadata = metadata;
    kernelGeneration.fetch_add (1, std::memory_order_acq_rel);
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
    const auto current = kernelGeneration.load (std::memory_order_acquire);
    for (auto& cs : state)
        cs.generation = current;
    scheduledGeneration = -1;
    scheduledWeights = nullptr;
    consumedGeneration.store (current, std::memory_order_release);
}

bool PartitionedEngine::takeoverScheduled (int generation) const noexcept
{
    return scheduledGeneration == generation;
}

std::int64_t PartitionedEngine::takeoverStartFor (int generation, std::int64_t blockStart) const noexcept
{
    // A kernel without spectral gains crossfades over the block that starts now.
    if (banks[(size_t) (generation & 1)].metadata.gainGeneration < 0)
        return blockStart;
    return takeoverScheduled (generation) ? scheduledStart : never;
}

double PartitionedEngine::takeoverWeight (std::int64_t time) const noexcept
{
    const auto since = time - scheduledStart;
    if (since < 0)
        return 0.0;
    if (since >= scheduledLength)
        return 1.0;
    return (double) scheduledWeights[since];
}

void PartitionedEngine::accumulate (int channel, const Bank& bank, float* result) noexcept
{
    auto& cs = state[(size_t) channel];
    const auto count = std::min (bank.metadata.partitions, cs.fill);
    auto* acc = accumulator.get();
    const auto bins = fftSize / 2 + 1;

    std::memset (acc, 0, sizeof (float) * stride);
    for (int j = 0; j < count; ++j)
    {
        auto slot = cs.slot - j;
        if (slot < 0)
            slot += maxPartitions;
        multiplyAccumulate (cs.fdl.get() + (size_t) slot * stride, partition (bank, channel, j), acc, bins, binStride);
    }

    interleaveSpectrum (acc, interleaved.get(), bins, binStride);
    fft->inverse (interleaved.get(), result);
}

void PartitionedEngine::blockBoundary (int channel, bool active) noexcept
{
    auto& cs = state[(size_t) channel];

    // Newest input spectrum into the delay line.
    auto* work = timeWork.get();
    for (int k = 0; k < 2 * B; ++k)
        work[k] = (float) cs.input[(size_t) k];
    cs.slot = (cs.slot + 1) % maxPartitions;
    fft->forward (work, interleaved.get());
    splitSpectrum (interleaved.get(), cs.fdl.get() + (size_t) cs.slot * stride, fftSize / 2 + 1, binStride);
    cs.fill = std::min (cs.fill + 1, maxPartitions);

    const auto blockStart = cs.clock;
    const auto generation = kernelGeneration.load (std::memory_order_acquire);
    const bool pending = generation != cs.generation;
    const auto start = pending ? takeoverStartFor (generation, blockStart) : never;

    if (! active)
    {
        for (int k = 0; k < B; ++k)
            cs.output[(size_t) k] = cs.input[(size_t) (B + k)];
        if (pending && start < blockStart + B)
            cs.generation = generation;
        cs.convolvedLastBlock = false;
    }
    else
    {
        const auto& oldBank = banks[(size_t) (cs.generation & 1)];
        const auto& newBank = banks[(size_t) (generation & 1)];
        const bool sameMode = pending && oldBank.metadata.modeTag == newBank.metadata.modeTag;

        if (pending && ! sameMode && start <= blockStart)
            cs.generation = generation; // another mode's kernel: switched in at once

        if (pending && sameMode && start < blockStart + B)
        {
            accumulate (channel, oldBank, oldResult.get());
            accumulate (channel, newBank, newResult.get());
            const auto* o = oldResult.get() + B;
            const auto* n = newResult.get() + B;
            const bool linear = newBank.metadata.gainGeneration < 0;
            double lastWeight = 0.0;
            for (int k = 0; k < B; ++k)
            {
                const auto w = linear ? (double) (k + 1) / (double) B : takeoverWeight (blockStart + k);
                cs.output[(size_t) k] = (double) o[k] + w * ((double) n[k] - (double) o[k]);
                lastWeight = w;
            }
            if (lastWeight >= 1.0)
                cs.generation = generation;
        }
        else
        {
            accumulate (channel, banks[(size_t) (cs.generation & 1)], newResult.get());
            const auto* n = newResult.get() + B;
            for (int k = 0; k < B; ++k)
                cs.output[(size_t) k] = (double) n[k];
        }
        cs.convolvedLastBlock = true;
    }

    std::copy (cs.input.begin() + B, cs.input.end(), cs.input.begin());
    cs.position = 0;
}

void PartitionedEngine::process (double* samples, int channel, int numSamples, bool isLastChannel, bool active) noexcept
{
    auto& cs = state[(size_t) channel];

    // The samples played before a block boundary come from the block before it: a call counts as
    // convolved only when every block it played from was.
    bool onlyConvolved = cs.convolvedLastBlock;
    for (int i = 0; i < numSamples; ++i)
    {
        cs.input[(size_t) (B + cs.position)] = samples[i];
        samples[i] = cs.output[(size_t) cs.position];
        ++cs.position;
        ++cs.clock;

        if (cs.position == B)
        {
            blockBoundary (channel, active);
            if (i + 1 < numSamples)
                onlyConvolved = onlyConvolved && cs.convolvedLastBlock;
        }
    }
    if (numSamples > 0)
        cs.playedOnlyConvolved = onlyConvolved;

    if (! isLastChannel)
        return;

    // A channel above the last one does not run (mono input): it follows channel 0.
    for (int c = channel + 1; c < channels; ++c)
        state[(size_t) c].generation = state[0].generation;

    // The worker may overwrite the other bank only when no channel reads it any more.
    const auto generation = kernelGeneration.load (std::memory_order_acquire);
    bool allTaken = true;
    for (const auto& s : state)
        allTaken = allTaken && s.generation == generation;
    if (allTaken)
        consumedGeneration.store (generation, std::memory_order_release);
}

std::vector<float> PartitionedEngine::kernelTaps (int channel) const
{
    const auto& bank = banks[(size_t) (generation() & 1)];
    std::vector<float> taps ((size_t) std::max (0, bank.metadata.length), 0.0f);
    auto spectrum = allocateFloats ((size_t) fftSize + 2);
    auto time = allocateFloats ((size_t) fftSize);

    for (int p = 0; p < bank.metadata.partitions; ++p)
    {
        interleaveSpectrum (partition (bank, channel, p), spectrum.get(), fftSize / 2 + 1, binStride);
        fft->inverse (spectrum.get(), time.get());
        for (int k = 0; k < B && p * B + k < bank.metadata.length; ++k)
            taps[(size_t) (p * B + k)] = time[(size_t) k];
    }
    return taps;
}

bool PartitionedEngine::isPrimed (int mode, int numChannels) const noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& cs = state[(size_t) c];
        const auto& metadata = banks[(size_t) (cs.generation & 1)].metadata;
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
