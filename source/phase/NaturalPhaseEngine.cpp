#include "phase/NaturalPhaseEngine.h"

#include "phase/PhaseMode.h"

#include <algorithm>

namespace corvo::phase
{

namespace
{
    // The head keeps its length at every rate: its direct products are paid per sample, so a head
    // growing with the rate would make the cost per second grow with its square. The tail's
    // partitions start at the head's length and may grow to this many of them.
    constexpr int fixedHead = naturalHeadAtUnitRate;
    constexpr int largestPartitionInHeads = 8;
    const auto& traits = traitsOf (PhaseMode::naturalPhase);
} // namespace

PartitionLayout NaturalPhaseEngine::layoutFor (int rateMultiplier)
{
    const auto tail = traits.kernelLength.at (rateMultiplier) - fixedHead;
    return choosePartitionLayout ({ tail }, fixedHead, fixedHead, largestPartitionInHeads * fixedHead * rateMultiplier);
}

void NaturalPhaseEngine::prepare (int rateMultiplier)
{
    // Prepared again at the same rate: the buffers keep their size, the kernels and state start over.
    if (P > 0 && L == traits.kernelLength.at (rateMultiplier))
    {
        for (auto& head : heads)
            std::fill (head.begin(), head.end(), 0.0);
        kernels.clearMetadata();
        convolver.forgetKernels();
        reset();
        return;
    }

    P = fixedHead;
    dotProduct = dotProductFor (activeSimdPath());
    L = traits.kernelLength.at (rateMultiplier);
    crossfadeLength = naturalHeadAtUnitRate * rateMultiplier;
    delay = traits.latency (rateMultiplier);
    convolver.prepare (layoutFor (rateMultiplier), channels);

    for (auto& head : heads)
        head.assign ((size_t) (channels * P), 0.0);
    kernels.clearMetadata();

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
        cs.clock = 0;
        cs.convolvedLastBlock = silentPast;
        cs.playedOnlyConvolved = silentPast;
    }
    kernels.reset();
}

void NaturalPhaseEngine::adoptNewestKernel() noexcept
{
    kernels.adoptNewest();
}

void NaturalPhaseEngine::loadKernel (int bankIndex, int channel, const float* taps, int length) noexcept
{
    // The head, reversed, so its dot product with the newest P samples runs forwards in memory.
    auto* head = heads[(size_t) bankIndex].data() + channel * P;
    for (int k = 0; k < P; ++k)
    {
        const auto tap = P - 1 - k;
        head[k] = tap < length ? (double) taps[tap] : 0.0;
    }

    convolver.loadKernel (bankIndex, channel, taps + std::min (P, length), std::max (0, length - P));
}

void NaturalPhaseEngine::publish (int bankIndex, const KernelMetadata& metadata) noexcept
{
    kernels.publish (bankIndex, metadata);
}

void NaturalPhaseEngine::head (int generation, int channel, const double* recent, double* output,
                               int count) const noexcept
{
    // Independent partial sums, so the products run in vector lanes instead of one long chain of
    // dependent additions (the head's length is a multiple of their count), and several outputs per
    // pass over the taps.
    dotProduct (heads[(size_t) (generation & 1)].data() + channel * P, recent, P, output, count);
}

void NaturalPhaseEngine::tail (int channel, int generation, float* result) noexcept
{
    convolver.convolve (channel, generation & 1, generation, result);
}

void NaturalPhaseEngine::blockBoundary (int channel, bool active) noexcept
{
    auto& cs = state[(size_t) channel];
    convolver.pushInput (channel, cs.tailInput.data());

    const auto current = kernels.channelGeneration (channel);
    const auto generation = kernels.generation();
    const bool pending = generation != current;

    if (! active)
    {
        // Nothing is convolved while the output is the delayed input; a new kernel is simply taken.
        kernels.takeOver (channel, generation);
        cs.convolvedLastBlock = false;
    }
    else
    {
        if (pending && kernels.metadata (current).modeTag == kernels.metadata (generation).modeTag)
        {
            // A crossfade of 128 d samples from the next sample on, over as many tail blocks as it
            // spans: the tail block by block, the head sample by sample as it plays.
            tail (channel, current, oldResult.data());
            tail (channel, generation, newResult.data());
            if (! kernels.isCrossfading (channel))
                kernels.startCrossfade (channel, cs.clock, nullptr, crossfadeLength);
            for (int k = 0; k < P; ++k)
            {
                const auto w = kernels.crossfadeWeight (channel, cs.clock + k);
                const auto o = (double) oldResult[(size_t) k];
                cs.tailOutput[(size_t) k] = o + w * ((double) newResult[(size_t) k] - o);
            }
        }
        else
        {
            kernels.takeOver (channel, generation);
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
    for (int i = 0; i < numSamples;)
    {
        // A span of samples up to the tail block's boundary and the line's end. Sample k of it is
        // written at first + k and first + k + L, so its newest P samples end at first + k + L in one
        // piece; a span is at most P long and L is over 2P, so writing it never reaches what an
        // earlier sample of it reads.
        const auto span = std::min ({ numSamples - i, P - cs.position, L - cs.linePosition });
        const auto first = cs.linePosition;
        auto* line = cs.line.data();
        auto* io = samples + i;
        std::copy (io, io + span, line + first);
        std::copy (io, io + span, line + first + L);
        std::copy (io, io + span, cs.tailInput.data() + cs.position);
        cs.linePosition = first + span == L ? 0 : first + span;
        cs.seen = std::min (cs.seen + span, L);

        const auto* newest = line + first + L;
        const auto* tailOutput = cs.tailOutput.data() + cs.position;
        if (! active)
        {
            std::copy (newest - delay, newest - delay + span, io);
        }
        else if (! kernels.isCrossfading (channel))
        {
            // A crossfade starts only at a block boundary, so none starts within the span.
            head (kernels.channelGeneration (channel), channel, newest - (P - 1), io, span);
            for (int k = 0; k < span; ++k)
                io[k] += tailOutput[k];
        }
        else
        {
            for (int k = 0; k < span; ++k)
            {
                const auto generation = kernels.generation();
                const auto* recent = newest + k - (P - 1);
                double old = 0.0, next = 0.0;
                head (kernels.channelGeneration (channel), channel, recent, &old, 1);
                head (generation, channel, recent, &next, 1);
                const auto w = kernels.crossfadeWeight (channel, cs.clock + k);
                io[k] = old + w * (next - old) + tailOutput[k];
                if (w >= 1.0)
                    kernels.takeOver (channel, generation);
            }
        }
        cs.clock += span;
        cs.position += span;
        i += span;

        if (cs.position == P)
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

    kernels.closeBlock (channel);
}

std::vector<float> NaturalPhaseEngine::kernelTaps (int channel) const
{
    const auto& head = heads[(size_t) (generation() & 1)];
    std::vector<float> taps ((size_t) L, 0.0f);
    for (int k = 0; k < P; ++k)
        taps[(size_t) (P - 1 - k)] = (float) head[(size_t) (channel * P + k)];

    const auto tailTaps = convolver.kernelTaps (generation() & 1, channel, L - P);
    std::copy (tailTaps.begin(), tailTaps.end(), taps.begin() + P);
    return taps;
}

bool NaturalPhaseEngine::isPrimed (int mode, int numChannels) const noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& cs = state[(size_t) c];
        if (kernels.channelMetadata (c).modeTag != mode || cs.seen < delay)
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
