/*
 * Copies the raw values that shape an FIR kernel into one FirSettings, then reduces them to a
 * quantised hash, a mask of switched-on bands and a flatness test. readFirSettings stores values
 * unconverted; the hash and the other two functions interpret them, all using the same above-0.5
 * switch test.
 */
#include "phase/FirSettings.h"

#include <cmath>

namespace corvo::phase
{

namespace
{
    constexpr std::uint64_t hashStart = 1469598103934665603ull;
    constexpr std::uint64_t hashPrime = 1099511628211ull;
    constexpr double valueScale = 64.0;
    constexpr double qScale = 4096.0;
    constexpr float flatTiltDb = 0.01f;

    // Worked example: a frequency of 1000.3 Hz enters as round (64019.2) = 64019, so values closer
    // than about 1/64 of a unit can hash alike.
    void mix (std::uint64_t& h, float value, double scale) noexcept
    {
        // std::llround rounds half away from zero; a value too large for 64 bits (or not finite) enters
        // as 0 rather than as undefined behaviour.
        const auto scaled = (double) value * scale;
        const auto rounded = std::isfinite (scaled) && std::abs (scaled) < 9.0e18 ? std::llround (scaled) : 0ll;
        h = h * hashPrime + (std::uint64_t) rounded;
    }

    bool isOn (float v) noexcept
    {
        return v > 0.5f;
    }
} // namespace

// Each field is a separate relaxed load kept as the raw value without clamping; range handling
// happens later, in the hash and the design.
FirSettings readFirSettings (const ParameterPointers& params, double sampleRate) noexcept
{
    FirSettings s;
    for (int j = 0; j < NB; ++j)
    {
        const auto& p = params.bands[(size_t) j];
        auto& b = s.bands[(size_t) j];
        b.on = readValue (p.on);
        b.type = readValue (p.type);
        b.chan = readValue (p.chan);
        b.freq = readValue (p.freq);
        b.gain = readValue (p.gain);
        b.q = readValue (p.q);
        b.slope = readValue (p.slope);
    }
    s.tilt = readValue (params.tilt);
    s.amount = readValue (params.amount);
    s.pultec = readValue (params.pultec);
    s.plLowFreq = readValue (params.plLowFreq);
    s.plLowBoost = readValue (params.plLowBoost);
    s.plLowAtten = readValue (params.plLowAtten);
    s.plHighFreq = readValue (params.plHighFreq);
    s.plHighBoost = readValue (params.plHighBoost);
    s.plHighQ = readValue (params.plHighQ);
    s.plAttenSel = readValue (params.plAttenSel);
    s.plHighAtten = readValue (params.plHighAtten);
    s.phaseMode = readValue (params.phaseMode);
    s.sampleRate = sampleRate;
    return s;
}

std::uint64_t firParameterHash (const FirSettings& s) noexcept
{
    auto h = hashStart;
    for (const auto& b : s.bands)
    {
        // An off band contributes only a 0, so editing its other controls leaves the hash
        // unchanged; a NaN switch value also reads as off.
        if (! isOn (b.on))
        {
            mix (h, 0.0f, valueScale);
            continue;
        }
        // Type is clamped into 0..20 and a non-finite type enters as 0.
        const auto type = std::isfinite (b.type) ? std::fmin (std::fmax (b.type, 0.0f), 20.0f) : 0.0f;
        mix (h, 1.0f, valueScale);
        mix (h, type, valueScale);
        mix (h, b.chan, valueScale);
        mix (h, b.freq, valueScale);
        mix (h, b.gain, valueScale);
        mix (h, b.q, qScale);
        mix (h, b.slope, valueScale);
    }

    for (const auto v : { s.tilt, s.amount, s.pultec, s.plLowFreq, s.plLowBoost, s.plLowAtten, s.plHighFreq,
                          s.plHighBoost, s.plHighQ, s.plAttenSel, s.plHighAtten, s.phaseMode })
        mix (h, v, valueScale);
    // The rate enters in kHz: 44100 becomes 44.1, scaled to 2822, and 48000 becomes 3072.
    mix (h, (float) (s.sampleRate * 0.001), valueScale);
    return h;
}

std::uint32_t bandsOnMask (const FirSettings& s) noexcept
{
    std::uint32_t mask = 0;
    // Band j, counted from 0, sets bit j, so the 24 bands use the low 24 bits.
    for (int j = 0; j < NB; ++j)
        if (isOn (s.bands[(size_t) j].on))
            mask |= 1u << j;
    return mask;
}

bool isFlatSetting (const FirSettings& s) noexcept
{
    // Written as not-at-least rather than less-than, so a NaN tilt also counts as flat.
    return bandsOnMask (s) == 0 && ! isOn (s.pultec) && ! (std::abs (s.tilt) >= flatTiltDb);
}

} // namespace corvo::phase
