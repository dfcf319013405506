/*
 * Takes one or two channels up through a chain of 2x half-band stages and back down again, with
 * every buffer holding interleaved stereo frames. prepare designs each stage's taps, sizes its
 * buffers as history followed by one block, picks the kernel table and works out the Thiran delay.
 * processUp doubles the host samples into stage 0 and writes each stage's output straight after
 * the next stage's history. processDown runs the stages from the top down and splits each input
 * into even and odd frames. After each block, the tail of every buffer slides to its front to
 * become the next block's history, so prepare must come before any processing.
 */
#include "dsp/HalfBandChain.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvo
{

template <>
const HalfBandKernels<float>& halfBandKernels<float> (SimdPath path) noexcept
{
    // Only SimdPath::avx2 selects the AVX2 table; every other path gets the baseline table.
    return path == SimdPath::avx2 ? halfband::avx2Float() : halfband::baselineFloat();
}

template <>
const HalfBandKernels<double>& halfBandKernels<double> (SimdPath path) noexcept
{
    return path == SimdPath::avx2 ? halfband::avx2Double() : halfband::baselineDouble();
}

namespace
{
    // The buffers always hold two lanes; a mono input is copied into both.
    constexpr int maxChannels = 2;

    /** Thiran delays shorter than this get one more sample: below it the first-order allpass strays
        too far from a flat group delay (the framework's oversampler uses the same bound). */
    template <typename T>
    constexpr T thiranLowest = (T) 0.618;

    template <typename T>
    int spanOf (const HalfBandTaps<T>& taps) noexcept
    {
        // The history a filter needs is 2m + 1 frames when it has m + 1 outer taps: 3 outer taps
        // give a span of 5.
        return 2 * (int) taps.outer.size() - 1;
    }
} // namespace

template <typename T>
HalfBandTaps<T> HalfBandTaps<T>::design (float transitionWidth, float stopBandDb)
{
    const auto fir =
        juce::dsp::FilterDesign<T>::designFIRLowpassHalfBandEquirippleMethod ((T) transitionWidth, (T) stopBandDb);
    const auto* h = fir->getRawCoefficients();
    const auto order = (int) fir->getFilterOrder();

    // Order 4m + 2: outer taps at the even indices 0 .. 2m, the centre at 2m + 1.
    HalfBandTaps taps;
    // Order 10 gives m = 2 and 3 pairs: the outer taps are h[0], h[2], h[4] and the centre is
    // h[5].
    const auto pairs = (order + 2) / 4;
    for (int j = 0; j < pairs; ++j)
        taps.outer.push_back (h[2 * j]);
    taps.centre = h[order / 2];
    return taps;
}

template <typename T>
void HalfBandChain<T>::prepare (const std::vector<HalfBandStageSpec>& specs, int maximumBlockSize, bool integerLatency,
                                SimdPath path)
{
    // A size of at least 1 keeps every buffer non-empty.
    maximumBlock = std::max (1, maximumBlockSize);
    simdPath = path;
    kernels = &halfBandKernels<T> (path);

    stages.clear();
    stages.resize (specs.size());
    for (size_t s = 0; s < specs.size(); ++s)
    {
        auto& stage = stages[s];
        stage.up = HalfBandTaps<T>::design (specs[s].transitionUp, specs[s].stopBandUpDb);
        stage.down = HalfBandTaps<T>::design (specs[s].transitionDown, specs[s].stopBandDownDb);

        // Stage s works on `maximumBlock << s` frames: it upsamples that many and downsamples to
        // that many.
        const auto frames = (size_t) maximumBlock << s;
        stage.upInput.assign (maxChannels * (frames + (size_t) spanOf (stage.up)), T());
        stage.downEven.assign (maxChannels * (frames + (size_t) spanOf (stage.down)), T());
        // The odd history is `pairs` frames because the down kernel reads o[i - m - 1].
        stage.downOdd.assign (maxChannels * (frames + stage.down.outer.size()), T());
        stage.downOutput.assign (maxChannels * frames, T());
    }
    oversampled.assign ((size_t) (maxChannels * maximumBlock * factor()), T());

    // The framework's integer-latency delay: whatever brings the latency up to the next whole sample,
    // lengthened by one where that would be below the Thiran allpass's useful range. It stays below
    // 2 samples, so the allpass alone gives it: y[n] = x[n - 1] + alpha (x[n] - y[n - 1]).
    const auto latency = uncompensatedLatency();
    // A latency of 2.25 gives a delay of 0.75, which is kept. A latency of 2.5 gives 0.5, which is
    // below the bound and becomes 1.5. A whole-number latency gives 1, which becomes 0.
    auto delay = (T) 1 - (latency - std::floor (latency));
    if (delay == (T) 1)
        delay = 0;
    else if (delay < thiranLowest<T>)
        delay += (T) 1;

    useThiran = integerLatency && delay > (T) 0;
    thiranDelay = delay;
    // For a delay of 0.75, alpha is 0.25 / 1.75, about 0.143.
    thiranAlpha = ((T) 1 - delay) / ((T) 1 + delay);
    reset();
}

template <typename T>
void HalfBandChain<T>::reset() noexcept
{
    // Only the histories are cleared: downOutput and oversampled are written in full each block
    // before they are read.
    for (auto& stage : stages)
    {
        std::fill (stage.upInput.begin(), stage.upInput.end(), T());
        std::fill (stage.downEven.begin(), stage.downEven.end(), T());
        std::fill (stage.downOdd.begin(), stage.downOdd.end(), T());
    }
    thiran = {};
}

template <typename T>
T HalfBandChain<T>::uncompensatedLatency() const noexcept
{
    // Summed in T stage by stage, as the framework does, so that the figures agree to the last bit.
    auto latency = (T) 0;
    int rate = 1;
    for (const auto& stage : stages)
    {
        rate *= 2;
        // The rate is doubled before the term is added, so one stage with orders 10 and 10 adds 20
        // · 0.5 / 2 = 5 host samples.
        latency += (T) (stage.up.order() + stage.down.order()) * (T) 0.5f / (T) rate;
    }
    return latency;
}

template <typename T>
T HalfBandChain<T>::latency() const noexcept
{
    const auto latency = uncompensatedLatency();
    return useThiran ? latency + thiranDelay : latency;
}

template <typename T>
T* HalfBandChain<T>::processUp (const T* const* channels, int numChannels, int numSamples) noexcept
{
    // With no stages or no samples, the buffer is returned unchanged.
    if (stages.empty() || numSamples <= 0)
        return oversampled.data();

    // Zero-stuffing halves the level; the framework's stages double their input to make up for it.
    const auto* left = channels[0];
    const auto* right = channels[numChannels > 1 ? 1 : 0];
    // New frames go straight after stage 0's history.
    auto* first = stages.front().upInput.data() + maxChannels * spanOf (stages.front().up);
    for (int k = 0; k < numSamples; ++k)
    {
        first[2 * k] = (T) 2 * left[k];
        first[2 * k + 1] = (T) 2 * right[k];
    }

    auto frames = numSamples;
    for (size_t s = 0; s < stages.size(); ++s)
    {
        auto& stage = stages[s];
        const auto span = spanOf (stage.up);
        auto* input = stage.upInput.data();
        const auto last = s + 1 == stages.size();
        // A non-last stage writes just past the next stage's history, so that stage reads it
        // without a copy.
        auto* output =
            last ? oversampled.data() : stages[s + 1].upInput.data() + maxChannels * spanOf (stages[s + 1].up);

        // A scale of 2 folds the next stage's doubling into this one, so only stage 0's input is
        // doubled explicitly.
        kernels->up (stage.up.outer.data(), (int) stage.up.outer.size(), stage.up.centre, input + maxChannels * span,
                     frames, output, last ? (T) 1 : (T) 2);

        // The last `span` frames (history plus new frames) become the next block's history;
        // memmove copes when the block is shorter than the span.
        std::memmove (input, input + maxChannels * frames, sizeof (T) * (size_t) (maxChannels * span));
        frames *= 2;
    }

    return oversampled.data();
}

template <typename T>
void HalfBandChain<T>::processDown (T* const* channels, int numChannels, int numSamples) noexcept
{
    if (stages.empty() || numSamples <= 0)
        return;

    for (auto s = (int) stages.size() - 1; s >= 0; --s)
    {
        auto& stage = stages[(size_t) s];
        const auto frames = numSamples << s;
        // The top stage reads the oversampled frames; every lower stage reads the output of the
        // stage above it.
        const auto* source =
            s + 1 == (int) stages.size() ? oversampled.data() : stages[(size_t) s + 1].downOutput.data();

        const auto span = spanOf (stage.down);
        const auto pairs = (int) stage.down.outer.size();
        auto* even = stage.downEven.data();
        auto* odd = stage.downOdd.data();
        auto* newEven = even + maxChannels * span;
        auto* newOdd = odd + maxChannels * pairs;
        // Input frame 2t goes to the even buffer and frame 2t + 1 to the odd buffer, each frame
        // being two lanes, which gives the 4t indexing.
        for (int t = 0; t < frames; ++t)
        {
            newEven[2 * t] = source[4 * t];
            newEven[2 * t + 1] = source[4 * t + 1];
            newOdd[2 * t] = source[4 * t + 2];
            newOdd[2 * t + 1] = source[4 * t + 3];
        }

        kernels->down (stage.down.outer.data(), pairs, stage.down.centre, newEven, newOdd, frames,
                       stage.downOutput.data());

        // The even history keeps `span` frames and the odd history `pairs` frames, as the kernel
        // reads them.
        std::memmove (even, even + maxChannels * frames, sizeof (T) * (size_t) (maxChannels * span));
        std::memmove (odd, odd + maxChannels * frames, sizeof (T) * (size_t) (maxChannels * pairs));
    }

    const auto* output = stages.front().downOutput.data();
    // Only the lanes that exist are written; a mono output takes the left lane.
    for (int c = 0; c < std::min (numChannels, maxChannels); ++c)
    {
        auto* destination = channels[c];
        if (! useThiran)
        {
            for (int k = 0; k < numSamples; ++k)
                destination[k] = output[2 * k + c];
            continue;
        }

        auto& state = thiran[(size_t) c];
        for (int k = 0; k < numSamples; ++k)
        {
            const auto x = output[2 * k + c];
            // This is the first-order allpass y[n] = x[n - 1] + alpha (x[n] - y[n - 1]), with its
            // state kept per channel across blocks.
            const auto y = state.previousInput + thiranAlpha * (x - state.previousOutput);
            state.previousInput = x;
            state.previousOutput = y;
            destination[k] = y;
        }
    }
}

// These explicit instantiations are needed because the templates are defined in this file.
template struct HalfBandTaps<float>;
template struct HalfBandTaps<double>;
template class HalfBandChain<float>;
template class HalfBandChain<double>;

} // namespace corvo
