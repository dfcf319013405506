#pragma once

#include "dsp/SaturationShaper.h"

namespace corvo
{

/** The "Silk" saturation character: a 4:1 compressor above about -25.3 dBFS feeding a soft limiter, then
    a gentle lowpass above 6 kHz and a DC blocker.

    Per sample: an envelope follows |y| (3.7 ms attack, 16 ms release, one-pole); the input gain G is
    turned down by (T / env)^0.7498 once the envelope is above T = 0.0543; v = G s y goes through the
    limiter v / (1 + (|v| / L)^n)^(1/n) with L = 0.7115 and n = 2.748, and is divided by s again, so the
    output ceiling is L / s; an Audio EQ Cookbook lowpass (Q 0.705) at min (6000.8 Hz, 0.45 fs) darkens
    it; a one-pole DC blocker at 28.7 Hz removes what the compressor's asymmetry leaves.

    Threading: coefficients are computed on the audio thread at block rate (no allocation); state belongs
    to one band and one channel.
*/
struct SilkCoefficients
{
    /** The coefficients at processing rate `sampleRate` for a depth's constants. */
    static SilkCoefficients make (double sampleRate, const SatModeParams& mode) noexcept;

    double attack = 0.0, release = 0.0; ///< envelope step weights
    double inputGain = 1.0; ///< G before the compressor turns it down
    double scale = 1.0; ///< s
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0; ///< the lowpass, normalised
    double dcPole = 0.0, dcGain = 1.0; ///< p and (p + 1) / 2 of the DC blocker
};

/** One band's Silk memory on one channel. */
struct SilkState
{
    double envelope = 0.0;
    double s1 = 0.0, s2 = 0.0; ///< lowpass, transposed direct form II
    double previousLowpass = 0.0, previousOutput = 0.0; ///< DC blocker

    /** True when every value is finite. */
    bool isFinite() const noexcept;

    /** Runs one sample through the chain. */
    double process (double y, const SilkCoefficients& c) noexcept;
};

} // namespace corvo
