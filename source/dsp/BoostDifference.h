#pragma once

#include "design/Biquad.h"

namespace corvo
{

/** Which boost a saturation band isolates, from its band type. */
namespace BoostFamily
{
    constexpr int none = -1;
    constexpr int bell = 0;
    constexpr int lowShelf = 1;
    constexpr int highShelf = 2;
} // namespace BoostFamily

/** The family of a band type: bells (and the bell-like composites) 0, low shelves 1, high shelves 2; cuts,
    notch, tilts, allpass, the Brit high-pass and band pass have none (-1). */
int boostFamilyOf (int bandType) noexcept;

/** The part of the signal a boost adds: an Audio EQ Cookbook peaking (family 0), low-shelf (1) or
    high-shelf (2) section minus unity, H(z) - 1.

    A = 10^(gainDb / 40); the frequency is clamped to [10 Hz, 0.47 sampleRate]; alpha = sin (w) / (2 Q)
    with Q at least 0.05. Normalised by a0, the difference keeps the boost's poles and has numerator
    b - a: b0' = b0 / a0 - 1, b1' = (b1 - a1) / a0, b2' = (b2 - a2) / a0. At 0 dB it is silent.

    A non-finite input or result, or a family without a design, gives an all-zero section (silence). The
    returned section's state is cleared.
*/
design::BiquadSection designBoostDifference (int family, double frequencyHz, double gainDb, double q,
                                             double sampleRate) noexcept;

} // namespace corvo
