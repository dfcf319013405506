#pragma once

#include "parameters/ParameterCatalogue.h"

#include <atomic>

namespace corvo
{

/** A parameter's raw (denormalised) value as the framework keeps it. */
using RawParameter = std::atomic<float>*;

/** The twelve per-band parameters of an EQ band, plus its texture. */
struct EqBandParameters
{
    RawParameter on {}, type {}, freq {}, gain {}, q {}, slope {}, chan {};
    RawParameter dynOn {}, dynThr {}, dynAtk {}, dynRel {}, dynRange {};
    RawParameter color {};
};

/** The eight parameters of a saturation band. */
struct KasBandParameters
{
    RawParameter on {}, type {}, freq {}, gain {}, q {}, slope {}, color {}, chan {};
};

/** Pointers to the raw value of every parameter, fetched once by ID after the parameter tree exists.

    Threading: the pointers never change after bind(); the values they point to are atomics written
    by the framework and read by the audio thread, the worker and the message thread.
*/
struct ParameterPointers
{
    RawParameter bypass {}, phaseMode {}, autoGain {}, output {}, amount {};
    RawParameter pultec {}, plLowFreq {}, plLowBoost {}, plLowAtten {}, plHighFreq {}, plHighBoost {}, plHighQ {},
        plAttenSel {}, plHighAtten {};
    std::array<EqBandParameters, NB> bands {};
    RawParameter airLevel {}, airTone {}, tilt {}, engine {};
    std::array<KasBandParameters, NB> kas {};
    RawParameter satMode {}, satMix {}, deEmph {}, satQuality {}, pultecUnity {};

    /** Every pointer, in catalogue order. */
    std::array<RawParameter, numParameters> all {};

    /** Fetches every pointer from the tree; every catalogue ID must exist in it. */
    void bind (juce::AudioProcessorValueTreeState& tree);
};

/** A switch is on when its raw value is above 0.5. */
inline bool readSwitch (RawParameter p) noexcept
{
    return p->load (std::memory_order_relaxed) > 0.5f;
}

/** A choice index: the raw value truncated toward zero, then clamped into 0..count-1. A non-finite
    value reads as the first entry. */
inline int readChoice (RawParameter p, int count) noexcept
{
    const auto v = p->load (std::memory_order_relaxed);
    if (! (v == v) || v < 0.0f)
        return 0;
    if (v >= (float) count)
        return count - 1;
    return (int) v;
}

/** A continuous value in its own units. */
inline float readValue (RawParameter p) noexcept
{
    return p->load (std::memory_order_relaxed);
}

} // namespace corvo
