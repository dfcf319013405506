#pragma once

#include "dsp/HalfBandChain.h"

#include <deque>
#include <vector>

namespace corvo
{

/** The plain form of HalfBandChain: one channel and one sample at a time, each filter a delay line of
    its full length and a sum over the non-zero taps in the order HalfBandKernels.h fixes. It is what the
    vector chain is tested against (bit for bit), and is not meant for the audio thread.

    Threading: single-threaded; it allocates.
*/
template <typename T>
class HalfBandReference
{
public:
    /** Designs the stages and clears the state of `numChannels` channels. */
    HalfBandReference (const std::vector<HalfBandStageSpec>& stages, int numChannels, bool integerLatency);

    /** Upsamples one block of one channel: factor () samples out per sample in. */
    std::vector<T> up (int channel, const std::vector<T>& input);

    /** Downsamples one block of one channel: one sample out per factor () samples in. */
    std::vector<T> down (int channel, const std::vector<T>& input);

    int factor() const noexcept { return 1 << (int) ups.size(); }

private:
    /** One half-band filter with its input history, newest sample last. */
    struct Filter
    {
        std::vector<T> h;
        std::deque<T> history;

        explicit Filter (const HalfBandTaps<T>& taps);
        /** Pushes a sample and returns the filter's output for it: the sum over the symmetric pairs from
            the outermost in, the centre tap's product added last. */
        T push (T x);
    };

    struct Thiran
    {
        T previousInput = 0, previousOutput = 0;
    };

    std::vector<std::vector<Filter>> ups, downs; // [stage][channel]
    std::vector<Thiran> thiran;
    bool useThiran = false;
    T alpha = 0;
};

} // namespace corvo
