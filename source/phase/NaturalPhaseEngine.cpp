#include "phase/NaturalPhaseEngine.h"

#include "phase/SpectrumMath.h"

#include <algorithm>
#include <cstring>

namespace corvo::phase
{

namespace
{
    constexpr int headAtUnitRate = 128;
    constexpr int delayAtUnitRate = 320;
} // namespace

void NaturalPhaseEngine::prepare (int rateMultiplier)
{
    // Prepared again at the same rate: the buffers keep their size, the kernels and state start over.
    if (fft != nullptr && P == headAtUnitRate * rateMultiplier)
    {
        for (auto& bank : banks)
        {
            std::fill (bank.head.begin(), bank.head.end(), 0.0);
            bank.metadata = KernelMetadata {};
        }
        reset();
        return;
    }

    P = headAtUnitRate * rateMultiplier;
    L = P * (partitions + 1);
    delay = delayAtUnitRate * rateMultiplier;
    fftSize = 2 * P;
    binStride = alignedStride ((size_t) (fftSize / 2 + 1));
    stride = 2 * binStride;
    interleaved = allocateFloats ((size_t) fftSize + 2);
    loaderSpectrum = allocateFloats ((size_t) fftSize + 2);
    fft = std::make_unique<RealFft> (fftSize);

    for (auto& bank : banks)
    {
        bank.head.assign ((size_t) (channels * P), 0.0);
        bank.spectra = allocateFloats ((size_t) channels * partitions * stride);
        bank.metadata = KernelMetadata {};
    }

    for (auto& cs : state)
    {
        cs.line.assign ((size_t) (2 * L), 0.0);
        cs.tailInput.assign ((size_t) (2 * P), 0.0);
        cs.tailOutput.assign ((size_t) P, 0.0);
        cs.fdl = allocateFloats ((size_t) partitions * stride);
    }

    timeWork = allocateFloats ((size_t) fftSize);
    accumulator = allocateFloats (stride);
    oldResult = allocateFloats ((size_t) fftSize);
    newResult = allocateFloats ((size_t) fftSize);
    loaderTime = allocateFloats ((size_t) fftSize);
    reset();
}

void NaturalPhaseEngine::reset (PastSignal past) noexcept
{
    const auto current = kernelGeneration.load (std::memory_order_acquire);
    // Silence before the reset: the cleared line and delay line are the whole true history, and the
    // cleared tail block is exactly the tail's convolution of that silence.
    const bool silentPast = past == PastSignal::silent;

    for (auto& cs : state)
    {
        std::fill (cs.line.begin(), cs.line.end(), 0.0);
        std::fill (cs.tailInput.begin(), cs.tailInput.end(), 0.0);
        std::fill (cs.tailOutput.begin(), cs.tailOutput.end(), 0.0);
        if (cs.fdl != nullptr)
            std::memset (cs.fdl.get(), 0, sizeof (float) * partitions * stride);
        cs.linePosition = 0;
        cs.slot = 0;
        cs.fill = silentPast ? partitions : 0;
        cs.position = 0;
        cs.seen = silentPast ? L : 0;
        cs.generation = current;
        cs.crossfading = false;
        cs.crossfadeStep = 0;
        cs.convolvedLastBlock = silentPast;
        cs.playedOnlyConvolved = silentPast;
    }

    consumedGeneration.store (current, std::memory_order_release);
}

void NaturalPhaseEngine::adoptNewestKernel() noexcept
{
    const auto current = kernelGeneration.load (std::memory_order_acquire);
    for (auto& cs : state)
    {
        cs.generation = current;
        cs.crossfading = false;
    }
    consumedGeneration.store (current, std::memory_order_release);
}

void NaturalPhaseEngine::loadKernel (int bankIndex, int channel, const float* taps, int length) noexcept
{
    auto& bank = banks[(size_t) bankIndex];

    // The head, reversed, so its dot product with the newest P samples runs forwards in memory.
    auto* head = bank.head.data() + channel * P;
    for (int k = 0; k < P; ++k)
    {
        const auto tap = P - 1 - k;
        head[k] = tap < length ? (double) taps[tap] : 0.0;
    }

    const auto scale = 1.0f / (float) fftSize;
    for (int j = 0; j < partitions; ++j)
    {
        auto* time = loaderTime.get();
        std::fill (time, time + fftSize, 0.0f);
        const auto first = P * (j + 1);
        for (int k = 0; k < P && first + k < length; ++k)
            time[k] = taps[first + k] * scale;
        fft->forward (time, loaderSpectrum.get());
        splitSpectrum (loaderSpectrum.get(), bank.spectra.get() + ((size_t) channel * partitions + (size_t) j) * stride,
                       fftSize / 2 + 1, binStride);
    }
}

void NaturalPhaseEngine::publish (int bankIndex, const KernelMetadata& metadata) noexcept
{
    banks[(size_t) bankIndex].metadata = metadata;
    kernelGeneration.fetch_add (1, std::memory_order_acq_rel);
}

double NaturalPhaseEngine::head (const Bank& bank, int channel, const double* recent) const noexcept
{
    const auto* h = bank.head.data() + channel * P;
    double sum = 0.0;
    for (int k = 0; k < P; ++k)
        sum += h[k] * recent[k];
    return sum;
}

void NaturalPhaseEngine::tail (int channel, const Bank& bank, float* result) noexcept
{
    auto& cs = state[(size_t) channel];
    const auto count = std::min (bank.metadata.partitions, cs.fill);
    auto* acc = accumulator.get();

    std::memset (acc, 0, sizeof (float) * stride);
    for (int j = 0; j < count; ++j)
    {
        auto slot = cs.slot - j;
        if (slot < 0)
            slot += partitions;
        multiplyAccumulate (cs.fdl.get() + (size_t) slot * stride,
                            bank.spectra.get() + ((size_t) channel * partitions + (size_t) j) * stride, acc,
                            fftSize / 2 + 1, binStride);
    }
    interleaveSpectrum (acc, interleaved.get(), fftSize / 2 + 1, binStride);
    fft->inverse (interleaved.get(), result);
}

void NaturalPhaseEngine::blockBoundary (int channel, bool active) noexcept
{
    auto& cs = state[(size_t) channel];

    auto* work = timeWork.get();
    for (int k = 0; k < fftSize; ++k)
        work[k] = (float) cs.tailInput[(size_t) k];
    cs.slot = (cs.slot + 1) % partitions;
    fft->forward (work, interleaved.get());
    splitSpectrum (interleaved.get(), cs.fdl.get() + (size_t) cs.slot * stride, fftSize / 2 + 1, binStride);
    cs.fill = std::min (cs.fill + 1, partitions);

    const auto generation = kernelGeneration.load (std::memory_order_acquire);
    const bool pending = generation != cs.generation;

    if (! active)
    {
        // Nothing is convolved while the output is the delayed input; a new kernel is simply taken.
        cs.generation = generation;
        cs.crossfading = false;
        cs.convolvedLastBlock = false;
    }
    else
    {
        const auto& oldBank = banks[(size_t) (cs.generation & 1)];
        const auto& newBank = banks[(size_t) (generation & 1)];

        if (pending && oldBank.metadata.modeTag == newBank.metadata.modeTag)
        {
            tail (channel, oldBank, oldResult.get());
            tail (channel, newBank, newResult.get());
            const auto* o = oldResult.get() + P;
            const auto* n = newResult.get() + P;
            for (int k = 0; k < P; ++k)
            {
                const auto w = (double) (k + 1) / (double) P;
                cs.tailOutput[(size_t) k] = (double) o[k] + w * ((double) n[k] - (double) o[k]);
            }
            cs.crossfading = true;
            cs.crossfadeStep = 0;
        }
        else
        {
            cs.generation = generation;
            tail (channel, newBank, newResult.get());
            const auto* n = newResult.get() + P;
            for (int k = 0; k < P; ++k)
                cs.tailOutput[(size_t) k] = (double) n[k];
        }
        cs.convolvedLastBlock = true;
    }

    std::copy (cs.tailInput.begin() + P, cs.tailInput.end(), cs.tailInput.begin());
    cs.position = 0;
}

void NaturalPhaseEngine::process (double* samples, int channel, int numSamples, bool isLastChannel,
                                  bool active) noexcept
{
    auto& cs = state[(size_t) channel];

    // Inactive, the output is the delayed input; active, the head is convolved sample by sample but
    // the tail comes from the block computed at the last boundary, which may predate activation.
    bool onlyConvolved = active && cs.convolvedLastBlock;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        cs.line[(size_t) cs.linePosition] = x;
        cs.line[(size_t) (cs.linePosition + L)] = x;
        cs.linePosition = cs.linePosition + 1 == L ? 0 : cs.linePosition + 1;
        cs.tailInput[(size_t) (P + cs.position)] = x;
        cs.seen = std::min (cs.seen + 1, L);

        // The newest sample sits at linePosition + L - 1.
        const auto* newest = cs.line.data() + cs.linePosition + L - 1;
        double y;
        if (active)
        {
            const auto* recent = newest - (P - 1);
            if (cs.crossfading)
            {
                const auto generation = kernelGeneration.load (std::memory_order_acquire);
                const auto old = head (banks[(size_t) (cs.generation & 1)], channel, recent);
                const auto next = head (banks[(size_t) (generation & 1)], channel, recent);
                ++cs.crossfadeStep;
                y = old + ((double) cs.crossfadeStep / (double) P) * (next - old);
                if (cs.crossfadeStep >= P)
                {
                    cs.crossfading = false;
                    cs.generation = generation;
                }
            }
            else
            {
                y = head (banks[(size_t) (cs.generation & 1)], channel, recent);
            }
            y += cs.tailOutput[(size_t) cs.position];
        }
        else
        {
            y = *(newest - delay);
        }
        samples[i] = y;

        if (++cs.position == P)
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

    for (int c = channel + 1; c < channels; ++c)
    {
        state[(size_t) c].generation = state[0].generation;
        state[(size_t) c].crossfading = false;
    }

    const auto generation = kernelGeneration.load (std::memory_order_acquire);
    bool allTaken = true;
    for (const auto& s : state)
        allTaken = allTaken && s.generation == generation && ! s.crossfading;
    if (allTaken)
        consumedGeneration.store (generation, std::memory_order_release);
}

std::vector<float> NaturalPhaseEngine::kernelTaps (int channel) const
{
    const auto& bank = banks[(size_t) (generation() & 1)];
    std::vector<float> taps ((size_t) L, 0.0f);
    for (int k = 0; k < P; ++k)
        taps[(size_t) (P - 1 - k)] = (float) bank.head[(size_t) (channel * P + k)];

    auto spectrum = allocateFloats ((size_t) fftSize + 2);
    auto time = allocateFloats ((size_t) fftSize);
    for (int j = 0; j < std::min (bank.metadata.partitions, partitions); ++j)
    {
        const auto* source = bank.spectra.get() + ((size_t) channel * partitions + (size_t) j) * stride;
        interleaveSpectrum (source, spectrum.get(), fftSize / 2 + 1, binStride);
        fft->inverse (spectrum.get(), time.get());
        for (int k = 0; k < P; ++k)
            taps[(size_t) (P * (j + 1) + k)] = time[(size_t) k];
    }
    return taps;
}

bool NaturalPhaseEngine::isPrimed (int mode, int numChannels) const noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& cs = state[(size_t) c];
        if (banks[(size_t) (cs.generation & 1)].metadata.modeTag != mode || cs.seen < delay)
            return false;
    }
    return true;
}

bool NaturalPhaseEngine::isReady (int mode, int numChannels) const noexcept
{
    if (! isPrimed (mode, numChannels))
        return false;
    for (int c = 0; c < numChannels; ++c)
        if (! state[(size_t) c].playedOnlyConvolved)
            return false;
    return true;
}

} // namespace corvo::phase
