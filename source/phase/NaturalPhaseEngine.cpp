#include "phase/NaturalPhaseEngine.h"

#include "phase/PhaseMode.h"

#include <algorithm>

namespace corvo::phase
{

namespace
{
    constexpr int headAtUnitRate = naturalHeadAtUnitRate;
    const auto& traits = traitsOf (PhaseMode::naturalPhase);
    // The tail's partitions may grow to this many head lengths.
    constexpr int largestPartitionInHeads = 8;
} // namespace

PartitionLayout NaturalPhaseEngine::layoutFor (int rateMultiplier)
{
    const auto head = headAtUnitRate * rateMultiplier;
    return choosePartitionLayout ({ partitions * head }, head, head, largestPartitionInHeads * head);
}

void NaturalPhaseEngine::prepare (int rateMultiplier)
{
    // Prepared again at the same rate: the buffers keep their size, the kernels and state start over.
    if (P == headAtUnitRate * rateMultiplier)
    {
        for (auto& bank : banks)
        {
            std::fill (bank.head.begin(), bank.head.end(), 0.0);
            bank.metadata = KernelMetadata {};
        }
        convolver.forgetKernels();
        reset();
        return;
    }

    P = headAtUnitRate * rateMultiplier;
    L = P * (partitions + 1);
    delay = traits.latency (rateMultiplier);
    convolver.prepare (layoutFor (rateMultiplier), channels);

    for (auto& bank : banks)
    {
        bank.head.assign ((size_t) (channels * P), 0.0);
        bank.metadata = KernelMetadata {};
    }

    for (auto& cs : state)
    {
        cs.line.assign ((size_t) (2 * L), 0.0);
        cs.tailInput.assign ((size_t) P, 0.0);
        cs.tailOutput.assign ((size_t) P, 0.0);
    }

    oldResult.assign ((size_t) P, 0.0f);
    newResult.assign ((size_t) P, 0.0f);
    reset();
}

void NaturalPhaseEngine::reset (PastSignal past) noexcept
{
    const auto current = kernelGeneration.load (std::memory_order_acquire);
    // Silence before the reset: the cleared line and history are the whole true history, and the
    // cleared tail block is exactly the tail's convolution of that silence.
    const bool silentPast = past == PastSignal::silent;

    convolver.reset();
    for (auto& cs : state)
    {
        std::fill (cs.line.begin(), cs.line.end(), 0.0);
        std::fill (cs.tailInput.begin(), cs.tailInput.end(), 0.0);
        std::fill (cs.tailOutput.begin(), cs.tailOutput.end(), 0.0);
        cs.linePosition = 0;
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

    convolver.loadKernel (bankIndex, channel, taps + std::min (P, length), std::max (0, length - P));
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

void NaturalPhaseEngine::tail (int channel, int generation, float* result) noexcept
{
    convolver.convolve (channel, generation & 1, generation, result);
}

void NaturalPhaseEngine::blockBoundary (int channel, bool active) noexcept
{
    auto& cs = state[(size_t) channel];
    convolver.pushInput (channel, cs.tailInput.data());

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
            tail (channel, cs.generation, oldResult.data());
            tail (channel, generation, newResult.data());
            for (int k = 0; k < P; ++k)
            {
                const auto w = (double) (k + 1) / (double) P;
                const auto o = (double) oldResult[(size_t) k];
                cs.tailOutput[(size_t) k] = o + w * ((double) newResult[(size_t) k] - o);
            }
            cs.crossfading = true;
            cs.crossfadeStep = 0;
        }
        else
        {
            cs.generation = generation;
            tail (channel, generation, newResult.data());
            for (int k = 0; k < P; ++k)
                cs.tailOutput[(size_t) k] = (double) newResult[(size_t) k];
        }
        cs.convolvedLastBlock = true;
    }

    convolver.endTick (channel);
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
        cs.tailInput[(size_t) cs.position] = x;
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

    const auto tailTaps = convolver.kernelTaps (generation() & 1, channel, L - P);
    std::copy (tailTaps.begin(), tailTaps.end(), taps.begin() + P);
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
