#pragma once

#include "design/Biquad.h"
#include "parameters/ParameterPointers.h"
#include "parameters/PhaseMode.h"

#include <array>
#include <cstdint>

namespace corvo
{

class DynamicBands;

/** Writes into `out` the sections of `target` (first `targetCount`) followed by the inverses of the
    sections of `base` (first `baseCount`) in reverse order, so the cascade's response is
    target / base. Returns false, leaving `out` untouched, when that would need more than 16 sections
    or when an inverse is unusable (b0 of 0, or zeros on or outside the unit circle, which would turn
    into unstable poles). */
bool buildDeltaCascade (const design::SectionCascade& target, int targetCount, const design::SectionCascade& base,
                        int baseCount, design::SectionCascade& out) noexcept;

/** What one band's delta is built from in one block. */
struct DeltaRequest
{
    float staticGainDb = 0.0f; ///< gain x amount, held to +/-24 dB
    float offsetDb = 0.0f; ///< the dynamic offset; 0 when the band is not dynamic
    double frequencyHz = 1000.0; ///< held to [20 Hz, 0.49 fs]
    double q = 1.0; ///< at least 0.1
    int type = 0;
    int slope = 0;
    int channelMode = 0;
};

/** The filter that adds a dynamic band's offset to a band whose static response is inside a
    convolution kernel: the band designed at static gain plus offset, divided by the band at its
    static gain. Identical sections run on the mid and the side signal, each with its own state.

    Threading: audio thread only; nothing here allocates.
*/
class DynamicDelta
{
public:
    /** Brings the delta up to date: removed (and cleared) at an offset of exactly 0, rebuilt only when
        an input moved beyond its tolerance, kept as it was when the new one cannot be built. */
    void update (const DeltaRequest& request, double sampleRate) noexcept;

    /** Removes the sections and clears the states. */
    void clear() noexcept;

    /** Clears the states; the sections stay. */
    void reset() noexcept;

    /** Runs the mid (0) or side (1) cascade in place. */
    void process (int cascadeIndex, double* samples, int numSamples) noexcept;

    int sectionCount() const noexcept { return count; }
    int channelMode() const noexcept { return builtChannelMode; }
    const design::SectionCascade& cascade (int index) const noexcept { return cascades[(size_t) index]; }

private:
    bool needsRebuild (const DeltaRequest& request) const noexcept;
    bool build (const DeltaRequest& request, double sampleRate, design::SectionCascade& out) const noexcept;

    std::array<design::SectionCascade, 2> cascades {};
    int count = 0;
    DeltaRequest built {};
    int builtChannelMode = 0;
};

/** The 24 bands' delta filters of the FIR phase modes.

    In natural phase a band in the kernel's IIR set already carries its offset in its own sections, so
    it gets no delta there: the offset acts once in every mode, and a band never moves further from
    its static gain than its range.

    Threading: audio thread only; nothing here allocates.
*/
class DynamicDeltas
{
public:
    void prepare (double sampleRate) noexcept;

    /** Removes every delta and clears its states. */
    void clear() noexcept;

    /** Clears every delta's states; the sections stay. */
    void reset() noexcept;

    /** Once per block in the FIR modes, from the offsets the detectors left. */
    void updateDynamicDeltas (const ParameterPointers& params, const DynamicBands& dynamics, PhaseMode phaseMode,
                              std::uint32_t iirBandMask) noexcept;

    /** Runs every band's delta on the mid (work[0]) and side (work[1]) signal: Stereo bands on both,
        Mid on mid, Side on side; with one channel, Side bands are skipped and the rest act on it. */
    void process (double* const* midSide, int numChannels, int numSamples) noexcept;

    /** True when any band's delta has sections. */
    bool anyActive() const noexcept;

    const DynamicDelta& delta (int band) const noexcept { return deltas[(size_t) band]; }

private:
    std::array<DynamicDelta, NB> deltas {};
    double sampleRate = 44100.0;
};

} // namespace corvo
