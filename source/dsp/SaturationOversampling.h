#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

namespace corvo
{

/** The saturation stage's 4x and 8x oversamplers and the latency each adds.

    Both are chains of half-band equiripple FIR stages at maximum quality with integer latency. The
    first 2x stage is the steepest (it guards the host-rate band); later stages sit above the audio
    band and can be wider and shallower. Figures per stage n (0-based), up / down:
    transition width 0.05 / 0.06 for n = 0 and 0.10 / 0.12 after; stop band -90 + 10n / -75 + 10n dB.

    Threading: built and sized in prepare (host thread, no audio running); process and reset on the
    audio thread; latencies read from any thread after prepare.
*/
class SaturationOversampling
{
public:
    /** Builds both chains anew for the given maximum block size and measures their latencies. */
    void prepare (int maximumBlockSize);

    /** Clears the filter state of both chains. */
    void reset() noexcept;

    /** The chain for a quality (1: 4x, 2: 8x), or nullptr for 0 or before prepare. */
    juce::dsp::Oversampling<float>* chainFor (int quality) noexcept;

    /** Latency in host samples by quality index: 0, ceil(4x latency), ceil(8x latency). */
    const std::array<int, 3>& latencyTable() const noexcept { return latency; }

    /** Builds one chain of `numStages` 2x stages with the figures above. */
    static std::unique_ptr<juce::dsp::Oversampling<float>> makeChain (int numStages);

private:
    std::unique_ptr<juce::dsp::Oversampling<float>> x4, x8;
    std::array<int, 3> latency { 0, 0, 0 };
};

} // namespace corvo
