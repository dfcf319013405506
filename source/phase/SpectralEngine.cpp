#include "phase/SpectralEngine.h"

#include "design/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace corvo::phase
{

namespace
{
    constexpr int sizeAtUnitRate = 4096;
    constexpr double twoPi = 2.0 * design::pi;
    // Squared periodic Hann windows at 75 % overlap sum to 1.5.
    constexpr double overlapScale = 2.0 / 3.0;
} // namespace

void SpectralEngine::prepare (int rateMultiplier)
{
    // Prepared again at the same rate: the window and buffers stay, the gains and state start over.
    if (fft != nullptr && N == sizeAtUnitRate * rateMultiplier)
    {
        for (auto& bank : gainBanks)
            std::fill (bank.begin(), bank.end(), 1.0f);
        gains.clearMetadata();
        reset();
        return;
    }

    N = sizeAtUnitRate * rateMultiplier;
    fft = std::make_unique<RealFft> (N);

    window.resize ((size_t) N);
    for (int i = 0; i < N; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (twoPi * (double) i / (double) N));

    // The new gains' share of output sample k after their first frame: the frames made with them so
    // far, each weighted by its squared window, over the full overlap-add.
    const auto h = hop();
    transition.assign ((size_t) (N - h), 0.0f);
    for (int k = 0; k < N - h; ++k)
    {
        double sum = 0.0;
        for (int m = 0; m * h <= k; ++m)
        {
            const auto w = (double) window[(size_t) (k - m * h)];
            sum += w * w;
        }
        transition[(size_t) k] = (float) std::min (1.0, sum * overlapScale);
    }

    frameWork = allocateFloats ((size_t) N);
    spectrum = allocateFloats ((size_t) N + 2);

    for (auto& bank : gainBanks)
        bank.assign ((size_t) (channels * maxBins), 1.0f);
    gains.clearMetadata();

    for (auto& cs : state)
    {
        cs.fifo.assign ((size_t) N, 0.0);
        cs.ring.assign ((size_t) (2 * N), 0.0);
    }
    reset();
}

void SpectralEngine::reset() noexcept
{
    for (auto& cs : state)
    {
        std::fill (cs.fifo.begin(), cs.fifo.end(), 0.0);
        std::fill (cs.ring.begin(), cs.ring.end(), 0.0);
        cs.fillPosition = N - hop();
        cs.readPosition = 2 * N - hop();
        cs.writePosition = 0;
        cs.clock = 0;
        cs.lastGeneration = -1;
        cs.generationHeardFrom = -1;
    }
}

void SpectralEngine::publishGains (int bank, int modeTag) noexcept
{
    gains.publish (bank, GainMetadata { modeTag });
}

std::int64_t SpectralEngine::gainsHeardFrom (int generation) const noexcept
{
    return state[0].lastGeneration == generation ? state[0].generationHeardFrom : -1;
}

void SpectralEngine::frame (ChannelState& cs, const float* binGains) noexcept
{
    auto* work = frameWork.get();
    auto* bins = spectrum.get();
    for (int k = 0; k < N; ++k)
        work[k] = (float) cs.fifo[(size_t) k] * window[(size_t) k];

    fft->forward (work, bins);
    if (binGains != nullptr)
        for (int k = 0; k <= N / 2; ++k)
        {
            bins[2 * k] *= binGains[k];
            bins[2 * k + 1] *= binGains[k];
        }
    fft->inverse (bins, work);

    // The unnormalised transform pair scales by N.
    const auto scale = (float) (overlapScale / (double) N);
    const auto mask = 2 * N - 1;
    // Added in the ring's two contiguous pieces (it holds 2N samples), so the loops vectorise.
    const auto beforeWrap = std::min (N, 2 * N - cs.writePosition);
    auto* ring = cs.ring.data() + cs.writePosition;
    for (int k = 0; k < beforeWrap; ++k)
        ring[k] += (double) (window[(size_t) k] * work[k] * scale);
    for (int k = beforeWrap; k < N; ++k)
        cs.ring[(size_t) (k - beforeWrap)] += (double) (window[(size_t) k] * work[k] * scale);
    cs.writePosition = (cs.writePosition + hop()) & mask;

    std::copy (cs.fifo.begin() + hop(), cs.fifo.end(), cs.fifo.begin());
    cs.fillPosition = N - hop();
}

void SpectralEngine::process (double* samples, int channel, int numSamples, const float* binGains,
                              int gainGeneration) noexcept
{
    auto& cs = state[(size_t) channel];
    const auto mask = 2 * N - 1;
    const auto generation = binGains != nullptr ? gainGeneration : -1;

    for (int i = 0; i < numSamples;)
    {
        // Up to the sample that fills the frame. The frame adds from the write position on, which is
        // always at least one sample past the span's outputs (they lead it by the hop), so the span's
        // outputs may be read after it.
        const auto span = std::min (numSamples - i, N - cs.fillPosition);
        std::copy (samples + i, samples + i + span, cs.fifo.begin() + cs.fillPosition);
        cs.fillPosition += span;
        cs.clock += span;

        if (cs.fillPosition == N)
        {
            if (generation != cs.lastGeneration)
            {
                // This frame's first sample is heard at the next output time.
                cs.lastGeneration = generation;
                cs.generationHeardFrom = cs.clock;
            }
            frame (cs, binGains);
        }

        for (int k = 0; k < span;)
        {
            const auto piece = std::min (span - k, 2 * N - cs.readPosition);
            auto* ring = cs.ring.data() + cs.readPosition;
            for (int j = 0; j < piece; ++j)
            {
                samples[i + k + j] = ring[j];
                ring[j] = 0.0;
            }
            k += piece;
            cs.readPosition = (cs.readPosition + piece) & mask;
        }
        i += span;
    }
}

} // namespace corvo::phase
