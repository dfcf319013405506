#pragma once

#include "dsp/HalfBandChain.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

namespace corvo
{

/** The saturation stage's 4x and 8x oversamplers and the latency each adds.

    Both are chains of half-band equiripple FIR stages with integer latency. The first 2x stage is the
    steepest (it guards the host-rate band); later stages sit above the audio band and can be wider and
    shallower. Figures per stage n (0-based), up / down: transition width 0.05 / 0.06 for n = 0 and
    0.10 / 0.12 after; stop band -90 + 10n / -75 + 10n dB. The filters are the framework's designs for
    these figures (the same taps, responses and latencies as its oversampler), run in polyphase form with
    both channels in vector lanes (HalfBandChain.h).

    Threading: built and sized in prepare (host thread, no audio running); process and reset on the
    audio thread; latencies read from any thread after prepare.
*/
class SaturationOversampling
{
public:
    /** Builds both chains anew for the given maximum block size on `path`'s kernels and measures their
        latencies. */
    void prepare (int maximumBlockSize, SimdPath path = activeSimdPath());

    /** Clears the filter state of both chains. */
    void reset() noexcept;

    /** The chain for a quality (1: 4x, 2: 8x), or nullptr for 0 or before prepare. */
    HalfBandChain<float>* chainFor (int quality) noexcept;

    /** Latency in host samples by quality index: 0, ceil(4x latency), ceil(8x latency). */
    const std::array<int, 3>& latencyTable() const noexcept { return latency; }

    /** The stage figures above for a chain of `numStages` 2x stages. */
    static std::vector<HalfBandStageSpec> stageSpecs (int numStages);

    /** The framework's oversampler with the same stages: the reference the chains are tested against. */
    static std::unique_ptr<juce::dsp::Oversampling<float>> makeChain (int numStages);

private:
    HalfBandChain<float> x4, x8;
    bool prepared = false;
    std::array<int, 3> latency { 0, 0, 0 };
};

} // namespace corvo
