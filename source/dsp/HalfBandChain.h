#pragma once

#include "dsp/HalfBandKernels.h"

#include <array>
#include <vector>

namespace corvo
{

/** The settings of one 2x stage: normalised transition width and stop-band level (dB) of its
    upsampling and of its downsampling half-band filter. */
struct HalfBandStageSpec
{
    float transitionUp, stopBandUpDb, transitionDown, stopBandDownDb;
};

/** The distinct taps of a half-band equiripple lowpass (HalfBandKernels.h): the outer non-zero taps
    c[j] = h[2j], j = 0 .. m, and the centre tap h[2m + 1]. */
template <typename T>
struct HalfBandTaps
{
    std::vector<T> outer;
    T centre = 0;

    /** The filter order, 4m + 2. */
    int order() const noexcept { return 4 * (int) outer.size() - 2; }

    /** The framework's half-band equiripple design (juce::dsp::FilterDesign) for a transition width and
        stop band, so that a stage built from it filters exactly as the framework's oversampler does. */
    static HalfBandTaps design (float transitionWidth, float stopBandDb);
};

/** A chain of 2x half-band stages up, and the same stages down again, for one or two channels.

    Each stage upsamples by zero-stuffing and a half-band lowpass, and downsamples by the same kind of
    lowpass and dropping every other frame, in the polyphase form of HalfBandKernels.h. The oversampled
    signal is handed out as interleaved stereo frames; a mono input fills both lanes.

    With integer latency, as the framework's oversampler offers it, the output passes a first-order
    Thiran allpass delay of 0.618 to 1.618 samples that brings the chain's latency up to a whole number
    of host samples.

    Threading: prepare on the host thread while no audio runs (it allocates); reset and the processing
    on the audio thread, without allocation or locks.
*/
template <typename T>
class HalfBandChain
{
public:
    /** Designs the stages, sizes every buffer for blocks of up to `maximumBlockSize` host samples, clears
        all state and picks the kernels for `path`. */
    void prepare (const std::vector<HalfBandStageSpec>& stages, int maximumBlockSize, bool integerLatency,
                  SimdPath path);

    /** Clears every stage's history and the latency delay. */
    void reset() noexcept;

    /** 2 to the number of stages (1 before prepare). */
    int factor() const noexcept { return 1 << (int) stages.size(); }

    /** The latency in host samples, as the framework's oversampler reports it for the same stages: each
        stage's (up order + down order) / 2 at its own rate, plus the Thiran delay with integer latency. */
    T latency() const noexcept;

    /** Upsamples `numSamples` (up to the prepared maximum) host samples of `numChannels` (1 or 2)
        channels; returns `factor() numSamples` interleaved stereo frames, which the caller may change
        in place before processDown. */
    T* processUp (const T* const* channels, int numChannels, int numSamples) noexcept;

    /** Downsamples the frames processUp returned back into `numSamples` samples of `numChannels`
        channels. */
    void processDown (T* const* channels, int numChannels, int numSamples) noexcept;

    /** The path the kernels were picked for. */
    SimdPath path() const noexcept { return simdPath; }

private:
    struct Stage
    {
        HalfBandTaps<T> up, down;
        /** Doubled input frames after 2m + 1 frames of history. */
        std::vector<T> upInput;
        /** Even and odd input frames of the down filter after their histories. */
        std::vector<T> downEven, downOdd;
        /** The down stage's output frames (its host-side rate). */
        std::vector<T> downOutput;
    };

    std::vector<Stage> stages;
    /** The top stage's output: the oversampled frames. */
    std::vector<T> oversampled;
    const HalfBandKernels<T>* kernels = nullptr;
    SimdPath simdPath = SimdPath::baseline;
    int maximumBlock = 0;

    bool useThiran = false;
    T thiranDelay = 0, thiranAlpha = 0;
    struct ThiranState
    {
        T previousInput = 0, previousOutput = 0;
    };
    std::array<ThiranState, 2> thiran {};

    T uncompensatedLatency() const noexcept;
};

} // namespace corvo
