#pragma once

#include "design/Biquad.h"
#include "dsp/SaturationOversampling.h"
#include "dsp/SilkChain.h"
#include "parameters/ParameterPointers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace corvo
{

/** The saturation layer: 24 saturation bands that each drive the part of the signal a boost would add
    through one of six characters and add the result back, at the host rate or oversampled 4x or 8x.

    Each band isolates its boost with a boost difference filter (an Audio EQ Cookbook bell or shelf of
    0 to 12 dB minus unity, BoostDifference.h), shapes it ("Clean", "Warm", "Glow", "Silk", "Grit",
    "Edge"; SaturationShaper.h, SilkChain.h) and weighs it by its fade, a one-pole move (5 ms time
    constant) towards 1 while the band is active and 0 otherwise, snapped to 0 once below 0.001. A change
    of family or character fades the band out, clears it, and fades the new one in. With `deEmph` only the
    non-linear residue u - y is added. The bands' sum passes a 15 Hz DC blocker and is mixed in:
    wet = min (2 N, 1), dry = min (2 (1 - N), 1) for the mix N, so 50 % adds the band parts to the whole
    signal and 100 % leaves the band parts alone. A global weight (`activeWeight`, same 5 ms constant)
    fades the whole layer in and out and, like the band fades, snaps to 0 below 0.001 on its way out; with
    no band active the stage then passes its input unchanged, at every quality (at "Normal" the pipeline
    stops calling it at that point anyway).

    Band frequency, gain and Q are smoothed over 30 ms and the mix over 20 ms, stepped once per block by
    the block's host-rate length, whatever rate the block is processed at. Fades and the global weight
    move once per sample frame, shared by both channels. All maths is 64-bit; the host buffer is 32-bit.

    Quality 1 and 2 run the whole stage inside the 4x or 8x oversampler (SaturationOversampling.h), whose
    latency the plug-in reports. A change of quality clears the bands' states and fades, the DC blockers
    and both oversamplers.

    Threading: prepare on the host thread while no audio runs (it allocates); reset, process and the
    accessors on the audio thread, where they neither allocate nor lock. Parameters are read once per
    block from their raw atomic values.
*/
class SaturationStage
{
public:
    /** Builds both oversamplers for blocks of up to `maximumBlockSize` host samples and sizes the band
        sums; sets the ramps, jumps every smoother to its parameter's value, clears every band's state,
        forgets its filter design and starts its fade (and the layer's weight) where the settings put
        it, so a band that is on when audio begins is heard from the first sample. The band loops and
        the oversamplers run on `path`'s instruction set. */
    void prepare (double sampleRate, int maximumBlockSize, const ParameterPointers& params,
                  SimdPath path = activeSimdPath());

    /** Clears the bands' filter and Silk states and fades, the DC blockers and both oversamplers.
        Smoothers, designs and the stored characters are left as they are. */
    void reset() noexcept;

    /** Runs the stage in place on the first `numChannels` (1 or 2) channels of `host`.

        @param quality  `satQuality`: 0 at the host rate, 1 through the 4x oversampler, 2 through the 8x
                        one; clamped into 0..2.

        A block longer than the prepared maximum is processed in pieces. Before prepare (no rate, no
        buffers) the input is left unchanged.
    */
    void process (juce::AudioBuffer<float>& host, int numChannels, int numSamples, int quality,
                  const ParameterPointers& params) noexcept;

    /** True while a band is active, a band's fade is above 0, or the global weight is above 0.001: the
        pipeline keeps calling the stage until everything has faded out. */
    bool isBusy() const noexcept { return busy; }

    /** The latency of each quality in host samples: 0, the 4x chain's, the 8x chain's (after prepare). */
    const std::array<int, 3>& latencyTable() const noexcept { return oversampling.latencyTable(); }

    /** The smoothed gain (dB) of saturation band `band` (0 to 23). */
    float smoothedGainDb (int band) const noexcept;

    /** The fade weight (0 to 1) band `band` (0 to 23) ran with at the end of the last block. */
    double bandFade (int band) const noexcept;

    /** The global weight of the layer (`satActive`, 0 to 1) at the end of the last block. */
    double activeWeight() const noexcept { return active; }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    struct Band
    {
        Smoother frequency, gain, q;

        /** The boost difference section per channel (same coefficients, own state). */
        std::array<design::BiquadSection, 2> filter {};
        std::array<SilkState, 2> silk {};

        /** What the filter was designed for; `designed` false forces a redesign. */
        bool designed = false;
        double designFrequency = 0.0, designGain = 0.0, designQ = 0.0, designRate = 0.0;
        int designFamily = -1;

        /** The family and character the band runs with (-1: none yet). */
        int family = -1, colour = -1;
        double fade = 0.0, fadeTarget = 0.0;

        void clearState() noexcept;
    };

    struct DcBlocker
    {
        double previousSum = 0.0;
        double previousOutput = 0.0;
    };

    /** Where a block's sample frames are read from and written to: the left and right sample of frame k
        at left[k stride] and right[k stride] (the same pointer twice in mono). */
    struct Frames
    {
        float* left;
        float* right;
        int stride;
    };

    /** Context of one block at its processing rate. */
    struct BlockContext
    {
        double rate;
        int numChannels;
        int numSamples;
        bool residueOnly;
        int depth;
        double fadeKeep; ///< exp (-1 / (rate x 5 ms)): what a fade keeps of its distance per frame
    };

    void processPiece (juce::AudioBuffer<float>& host, int start, int numChannels, int numSamples, int quality,
                       const ParameterPointers& params) noexcept;
    void runAtRate (const Frames& io, const BlockContext& block, int hostSamples,
                    const ParameterPointers& params) noexcept;
    bool updateBand (int index, const KasBandParameters& p, double rate) noexcept;
    void runBand (Band& band, const BlockContext& block) noexcept;
    /** runBand on the baseline path, and on the AVX2 path (SaturationBandKernels.h). */
    void runBandNarrow (Band& band, const BlockContext& block, const SatModeParams& mode) noexcept;
    void runBandWide (Band& band, const BlockContext& block, const SatModeParams& mode) noexcept;
    /** Adds one band's part of a block to the sums. `shape` maps a frame of filter outputs to shaped
        values, or (Silk, which has memory) runs the block itself: shape (filter, add, frames), with
        filter (k) giving frame k's filter output and add (k, y, u) adding its result. */
    template <typename Shape>
    void accumulate (Band& band, const BlockContext& block, Shape&& shape) noexcept;
    void mixOut (const Frames& io, const BlockContext& block, double wet, double dry, double activeTarget) noexcept;
    void clearBandsAndBlockers() noexcept;
    void startFadesAtTheirTargets (const ParameterPointers& params) noexcept;

    SaturationOversampling oversampling;
    std::array<Band, NB> bands;
    std::array<DcBlocker, 2> dcBlockers {};
    /** The bands' sum per sample frame, channels interleaved (left, right) so that one frame is one
        DoublePair; with one channel the right lane mirrors the left. */
    std::vector<double> sums;
    /** The block's input as double frames, interleaved like the sums. */
    std::vector<double> inputs;

    Smoother mix;

    /** The instruction set the band loops and oversamplers run on, chosen at prepare. */
    SimdPath simdPath = SimdPath::baseline;
    double hostRate = 44100.0;
    int maximumBlockSize = 0;
    int builtQuality = 0;
    double active = 0.0;
    bool busy = false;
};

} // namespace corvo
