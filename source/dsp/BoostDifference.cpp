/*
 * Designs one second-order section that outputs only what a bell or shelf boost adds to its input.
 * The Cookbook coefficients are built from the clamped frequency, gain and Q, then turned into
 * H(z) - 1 by subtracting the denominator from the numerator, so the input plus this section's
 * output gives the full boost. Bad input, an unknown family or a non-finite result falls back to a
 * default section with b0 set to zero.
 */
#include "dsp/BoostDifference.h"

#include "design/BandTypes.h"
#include "design/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace corvo
{

namespace
{
    constexpr double twoPi = 2.0 * design::pi;

    constexpr double minFrequencyHz = 10.0;
    constexpr double maxFrequencyRatio = 0.47;
    constexpr double minQ = 0.05;

    // The fallback section: a default section whose b0 is forced to zero.
    design::BiquadSection silentSection() noexcept
    {
        design::BiquadSection s;
        s.b0 = 0.0;
        return s;
    }
} // namespace

int boostFamilyOf (int bandType) noexcept
{
    // The band shape classes are exactly the boost families: bell-like, low-shelf-like, high-shelf-like.
    return design::bandShapeClass (bandType);
}

design::BiquadSection designBoostDifference (int family, double frequencyHz, double gainDb, double q,
                                             double sampleRate) noexcept
{
    // Catches NaN and infinity in any argument, a zero or negative rate, and families outside
    // 0..2, such as none (-1).
    if (! (std::isfinite (frequencyHz) && std::isfinite (gainDb) && std::isfinite (q) && std::isfinite (sampleRate)) ||
        sampleRate <= 0.0 || family < BoostFamily::bell || family > BoostFamily::highShelf)
        return silentSection();

    // At +6 dB, A = 10^0.15 ≈ 1.413; at 0 dB, A = 1, which makes b equal a in every family, so the
    // difference comes out all zero.
    const auto A = std::pow (10.0, gainDb / 40.0);
    // The upper limit keeps w below pi; at 48 kHz it is 22560 Hz.
    const auto f0 = std::clamp (frequencyHz, minFrequencyHz, maxFrequencyRatio * sampleRate);
    const auto w = twoPi * f0 / sampleRate;
    const auto cosw = std::cos (w);
    // A zero or negative Q is raised to 0.05, so alpha stays finite.
    const auto alpha = std::sin (w) / (2.0 * std::max (q, minQ));
    const auto shelfTerm = 2.0 * std::sqrt (A) * alpha;

    double b0, b1, b2, a0, a1, a2;

    // Audio EQ Cookbook (R. Bristow-Johnson): peakingEQ, lowShelf, highShelf.
    if (family == BoostFamily::bell)
    {
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * cosw;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * cosw;
        a2 = 1.0 - alpha / A;
    }
    else if (family == BoostFamily::lowShelf)
    {
        b0 = A * ((A + 1.0) - (A - 1.0) * cosw + shelfTerm);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosw);
        b2 = A * ((A + 1.0) - (A - 1.0) * cosw - shelfTerm);
        a0 = (A + 1.0) + (A - 1.0) * cosw + shelfTerm;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosw);
        a2 = (A + 1.0) + (A - 1.0) * cosw - shelfTerm;
    }
    else
    {
        b0 = A * ((A + 1.0) + (A - 1.0) * cosw + shelfTerm);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosw);
        b2 = A * ((A + 1.0) + (A - 1.0) * cosw - shelfTerm);
        a0 = (A + 1.0) - (A - 1.0) * cosw + shelfTerm;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosw);
        a2 = (A + 1.0) - (A - 1.0) * cosw - shelfTerm;
    }

    design::BiquadSection s;
    // b0 / a0 - 1 equals (b0 - a0) / a0, the same form as the other numerator terms.
    s.b0 = b0 / a0 - 1.0;
    s.b1 = (b1 - a1) / a0;
    s.b2 = (b2 - a2) / a0;
    s.a1 = a1 / a0;
    s.a2 = a2 / a0;

    // A huge gain can overflow A and the coefficients to infinity or NaN.
    if (! (std::isfinite (s.b0) && std::isfinite (s.b1) && std::isfinite (s.b2) && std::isfinite (s.a1) &&
           std::isfinite (s.a2)))
        return silentSection();

    return s;
}

} // namespace corvo
