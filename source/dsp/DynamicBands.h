#pragma once

#include "dsp/DynamicDetector.h"
#include "parameters/ParameterPointers.h"

#include <array>
#include <atomic>

namespace corvo
{

/** A band's dynamic range must exceed this (dB) for the band to follow the level. */
constexpr float minDynamicRangeDb = 0.05f;

/** True when an EQ band follows the level: switched on, a range above 0.05 dB and a gain type. */
bool isDynamicBand (const EqBandParameters& band) noexcept;

/** The 24 bands' level detectors, their offsets and their meters.

    Once per block, after the band filters were updated, runDynamicDetectors feeds each dynamic band's
    detector the latency-aligned input and publishes the band's offset in dB. The band update of the
    next block designs the offset into the band (or, in the FIR modes, the dynamic delta filter adds
    it), so an offset computed in block n is heard from block n + 1 on.

    The meter block holds 24 offsets (dB) then 24 detector levels (dB, -60 when a band is not
    dynamic); the offsets are also what the band update reads.

    Threading: prepare on the host thread while no audio runs; runDynamicDetectors and clear on the
    audio thread. The meters are relaxed atomics, read without a lock by the editor's timer: a reader
    may see a value one block old, never a torn one.
*/
class DynamicBands
{
public:
    static constexpr int meterCount = 2 * NB;

    /** Sets the rate and clears every detector, offset and meter. */
    void prepare (double sampleRate) noexcept;

    /** Clears every detector (and forgets its filter design), offset and meter: for a phase-mode
        change. */
    void clear() noexcept;

    /** Clears every detector's states and envelopes and every offset; filter designs and the meter
        levels stay. */
    void reset() noexcept;

    /** One block of detection. `right` is read only when `stereo` is true. */
    void runDynamicDetectors (const ParameterPointers& params, const float* left, const float* right, bool stereo,
                              int numSamples) noexcept;

    /** Band j's current offset in dB (0 when it is not dynamic). */
    float gainDb (int band) const noexcept { return meters[(size_t) band].load (std::memory_order_relaxed); }

    /** Band j's detector level in dB (-60 when it is not dynamic). */
    float levelDb (int band) const noexcept { return meters[(size_t) (NB + band)].load (std::memory_order_relaxed); }

    /** The meter block: offsets 0..23, then levels 24..47. */
    const std::array<std::atomic<float>, meterCount>& bandDynMeters() const noexcept { return meters; }

    /** True when any band had a non-zero offset after the last block. */
    bool anyOffset() const noexcept;

    const DynamicDetector& detector (int band) const noexcept { return detectors[(size_t) band]; }

private:
    void setMeters (int band, float offsetDb, float levelDb) noexcept;

    std::array<DynamicDetector, NB> detectors {};
    std::array<std::atomic<float>, meterCount> meters {};
    double sampleRate = 44100.0;
    bool anyDetectorRunning = true;
};

/** Band `index`'s dynamic settings read from its parameters, non-finite values replaced by their
    defaults. */
DetectorSettings readDetectorSettings (const EqBandParameters& band, int index) noexcept;

} // namespace corvo
