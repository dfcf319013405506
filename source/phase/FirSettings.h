#pragma once

#include "parameters/ParameterPointers.h"

#include <array>
#include <cstdint>

namespace corvo::phase
{

/** The raw values of one EQ band that shape a kernel. */
struct FirBand
{
    float on = 0.0f, type = 0.0f, chan = 0.0f, freq = 1000.0f, gain = 0.0f, q = 1.0f, slope = 0.0f;
};

/** Everything a kernel is designed from, read once from the parameters so a design sees one
    consistent setting: the bands, tilt, amount, the passive section, the phase mode and the rate. */
struct FirSettings
{
    std::array<FirBand, NB> bands {};
    float tilt = 0.0f, amount = 100.0f;
    float pultec = 0.0f, plLowFreq = 1.0f, plLowBoost = 0.0f, plLowAtten = 0.0f, plHighFreq = 3.0f, plHighBoost = 0.0f,
          plHighQ = 5.0f, plAttenSel = 1.0f, plHighAtten = 0.0f;
    float phaseMode = 0.0f;
    double sampleRate = 44100.0;
};

/** Reads the settings from the raw parameter values (any thread). */
FirSettings readFirSettings (const ParameterPointers& params, double sampleRate) noexcept;

/** A 64-bit FNV-style hash over everything that shapes a kernel: h = 1469598103934665603, then for
    each value v, h = h x 1099511628211 + round (scale v) with wrapping arithmetic and rounding half
    away from zero. The scale is 64 for every value except q, which takes 4096: at 1/64 a change of q
    below 0.27 could move a response by more than a decibel without a redesign.

    The sequence: per band, when on, 1, type (0..20), chan, freq, gain, q, slope, else 0; then tilt,
    amount, the nine passive controls, the phase mode and the sample rate x 0.001. Colours and
    dynamics do not enter, so they never cause a redesign. */
std::uint64_t firParameterHash (const FirSettings& settings) noexcept;

/** The band mask of the bands switched on. */
std::uint32_t bandsOnMask (const FirSettings& settings) noexcept;

/** No band on, the passive section off and |tilt| below 0.01 dB: the kernel has nothing to do. */
bool isFlatSetting (const FirSettings& settings) noexcept;

} // namespace corvo::phase
