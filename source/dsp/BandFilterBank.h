#pragma once

#include "dsp/BandFilter.h"
#include "parameters/ParameterPointers.h"
#include "parameters/PhaseMode.h"

#include <array>
#include <cstdint>

namespace corvo
{

/** What a block's band update needs besides the parameters. */
struct BandUpdateContext
{
    /** Phase mode in effect; in natural phase the kernel decides which bands run as IIR. */
    PhaseMode phaseMode = PhaseMode::zeroLatency;

    /** Natural phase only: bit j set when band j runs in the IIR path, as the kernel in place says
        (or, with no kernel of that mode in place, the bands switched on). */
    std::uint32_t iirBandMask = 0;

    /** Each band's dynamic offset in dB as the dynamic detectors left it (0: not dynamic). */
    std::array<float, NB> dynGainDb {};
};

/** The 24 EQ band filters and the global amount that scales their gains.

    Once per block, before any band section runs, updateBandFilters brings every band up to date with
    its parameters: smoothing, the amount, the dynamic offsets, fades, redesigns (see BandFilter). In
    natural-phase mode a band whose switch disagrees with the kernel's IIR set keeps what it was last
    designed with until a kernel that agrees is in place, so the IIR path and the correction kernel
    never describe different sets of bands.

    The bank holds the running cascades; the block pipeline routes them (Stereo through
    runBandCascades, Mid and Side per sample) and the response display reads their designs.

    Threading: prepare on the host thread while no audio runs; update, reset and the run of the
    cascades on the audio thread; the accessors on whichever thread owns the audio processing at that
    moment (the renderer reads designs between blocks). Nothing here allocates, locks or waits.
*/
class BandFilterBank
{
public:
    /** Ramp lengths from the sample rate; every smoother jumps to its parameter; every state is
        cleared and every band forgets its last design (type and channel mode -1, no sections). */
    void prepare (double sampleRate, const ParameterPointers& params) noexcept;

    /** Clears the section states of every band and channel; designs, smoothers and the last applied
        offsets are kept. */
    void reset() noexcept;

    /** For a phase-mode change: the section states are cleared, while each band keeps the offset its
        design carries, so that with the pipeline's dynamic offsets cleared the next update sees the
        offset return to 0 and designs the band without it. */
    void clearForModeSwitch() noexcept;

    /** Brings the 24 bands up to date for a block of numSamples samples. */
    void updateBandFilters (const ParameterPointers& params, const BandUpdateContext& context, int numSamples) noexcept;

    BandFilter& band (int index) noexcept { return bands[(size_t) index]; }
    const BandFilter& band (int index) const noexcept { return bands[(size_t) index]; }

    /** The running cascade of a band on channel 0 (also Mid and Side) or 1. */
    design::SectionCascade& cascade (int bandIndex, int channel) noexcept { return band (bandIndex).cascade (channel); }
    const design::SectionCascade& cascade (int bandIndex, int channel) const noexcept
    {
        return band (bandIndex).cascade (channel);
    }

    /** Sections a band runs; 0 when it does nothing. */
    int sectionCount (int bandIndex) const noexcept { return band (bandIndex).sectionCount(); }

    /** The dynamic offset a band's current design carries (dB). */
    float lastAppliedOffsetDb (int bandIndex) const noexcept { return band (bandIndex).lastAppliedOffsetDb(); }

    /** True when, after the last update, the amount or any band is still moving, so the next block
        redesigns something. Coefficients step once per block: with blocks of up to 256 samples a bell
        swept over a sine rings no further than the sine's own sample-to-sample step, with blocks of
        512 and more up to about a fifth beyond it (a state reset would be several times it), so a
        caller may run shorter blocks while this holds. */
    bool isSettling() const noexcept { return settling; }

    /** The global amount as a design factor after the last update, 0 to 2. */
    double amountFactor() const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

private:
    BandRequest readRequest (const ParameterPointers& params, const BandUpdateContext& context,
                             int index) const noexcept;

    std::array<BandFilter, NB> bands {};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> amount;
    double sampleRate = 44100.0;
    bool settling = false;
};

} // namespace corvo
