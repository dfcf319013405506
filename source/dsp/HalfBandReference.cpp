/*
 * Upsamples and downsamples single channels as a scalar model of the half-band chain, one sample
 * at a time. Each Filter holds its full impulse response and a history as long as that response,
 * so state carries over between calls for each channel and stage. up pushes a doubled sample and
 * then a zero through every stage. down filters every input sample but keeps only the outputs at
 * even positions. The constructor derives the latency, the Thiran delay and its coefficient by the
 * same steps as the vector chain.
 */
#include "dsp/HalfBandReference.h"

#include <cmath>

namespace corvo
{

template <typename T>
HalfBandReference<T>::Filter::Filter (const HalfBandTaps<T>& taps)
{
    // The whole impulse response: outer taps at even indices, mirrored, the centre in the middle and
    // zeros at the other odd indices.
    const auto length = (size_t) taps.order() + 1;
    // Order 10 gives length 11: c0, c1 and c2 sit at indices 0, 2 and 4, mirrored at 10, 8 and 6,
    // with the centre tap at 5.
    h.assign (length, T());
    for (size_t j = 0; j < taps.outer.size(); ++j)
        h[2 * j] = h[length - 1 - 2 * j] = taps.outer[j];
    h[length / 2] = taps.centre;
    // The history starts as zeros, and push drops one sample for each one it adds, so its length
    // stays equal to the filter's.
    history.assign (length, T());
}

template <typename T>
T HalfBandReference<T>::Filter::push (T x)
{
    history.pop_front();
    history.push_back (x);

    const auto length = h.size();
    const auto centre = length / 2;
    T sum = 0;
    // The pairs are summed from the oldest-and-newest pair inwards, including the zero taps at odd
    // k.
    for (size_t k = 0; k < centre; ++k)
        sum = sum + (history[k] + history[length - 1 - k]) * h[k];
    // Index length - 1 - centre equals centre, so the centre tap's product is added last.
    return sum + history[length - 1 - centre] * h[centre];
}

template <typename T>
HalfBandReference<T>::HalfBandReference (const std::vector<HalfBandStageSpec>& stages, int numChannels,
                                         bool integerLatency)
{
    T latency = 0;
    int rate = 1;
    for (const auto& spec : stages)
    {
        const auto upTaps = HalfBandTaps<T>::design (spec.transitionUp, spec.stopBandUpDb);
        const auto downTaps = HalfBandTaps<T>::design (spec.transitionDown, spec.stopBandDownDb);
        // Each channel gets its own copy of the stage's filter.
        ups.emplace_back ((size_t) numChannels, Filter (upTaps));
        downs.emplace_back ((size_t) numChannels, Filter (downTaps));
        rate *= 2;
        // This is summed in T stage by stage, in the same order as the chain, so the two latency
        // figures match.
        latency += (T) (upTaps.order() + downTaps.order()) * (T) 0.5f / (T) rate;
    }

    // A whole-number latency gives no delay, and a delay below 0.618 is lengthened by one sample.
    auto delay = (T) 1 - (latency - std::floor (latency));
    if (delay == (T) 1)
        delay = 0;
    else if (delay < (T) 0.618)
        delay += 1;
    useThiran = integerLatency && delay > 0;
    alpha = ((T) 1 - delay) / ((T) 1 + delay);
    thiran.assign ((size_t) numChannels, {});
}

template <typename T>
std::vector<T> HalfBandReference<T>::up (int channel, const std::vector<T>& input)
{
    auto signal = input;
    for (auto& stage : ups)
    {
        auto& filter = stage[(size_t) channel];
        std::vector<T> stuffed;
        for (const auto x : signal)
        {
            // Zero-stuffing at twice the level, then the lowpass.
            stuffed.push_back (filter.push ((T) 2 * x));
            stuffed.push_back (filter.push (T()));
        }
        signal = std::move (stuffed);
    }
    return signal;
}

template <typename T>
std::vector<T> HalfBandReference<T>::down (int channel, const std::vector<T>& input)
{
    auto signal = input;
    for (auto s = downs.size(); s-- > 0;)
    {
        auto& filter = downs[s][(size_t) channel];
        std::vector<T> kept;
        // A trailing odd sample is dropped; each kept output comes from an even position, with the
        // odd sample pushed only as history.
        for (size_t n = 0; n + 1 < signal.size(); n += 2)
        {
            kept.push_back (filter.push (signal[n]));
            filter.push (signal[n + 1]);
        }
        signal = std::move (kept);
    }

    // The allpass acts only on the host-rate output.
    if (useThiran)
    {
        auto& state = thiran[(size_t) channel];
        for (auto& x : signal)
        {
            const auto y = state.previousInput + alpha * (x - state.previousOutput);
            state.previousInput = x;
            state.previousOutput = y;
            x = y;
        }
    }
    return signal;
}

template class HalfBandReference<float>;
template class HalfBandReference<double>;

} // namespace corvo
