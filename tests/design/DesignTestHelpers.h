#pragma once

#include "Biquad.h"

#include <cmath>
#include <complex>

namespace corvo::design::testing
{

inline double toDb (double magnitude)
{
    return 20.0 * std::log10 (magnitude);
}

inline double toDb (std::complex<double> response)
{
    return toDb (std::abs (response));
}

/** Level in dB of the first `count` sections at a frequency. */
inline double cascadeDb (const SectionCascade& cascade, int count, double frequency, double sampleRate)
{
    return toDb (cascadeResponse (cascade, count, frequency, sampleRate));
}

/** Level in dB of one section at a frequency. */
inline double sectionDb (const BiquadSection& section, double frequency, double sampleRate)
{
    SectionCascade cascade;
    cascade.sections[0] = section;
    return cascadeDb (cascade, 1, frequency, sampleRate);
}

/** Squared magnitude of one section at a frequency. */
inline double sectionPower (const BiquadSection& section, double frequency, double sampleRate)
{
    SectionCascade cascade;
    cascade.sections[0] = section;
    return std::norm (cascadeResponse (cascade, 1, frequency, sampleRate));
}

/** A section with every value set to a recognisable non-default value. */
inline BiquadSection sentinelSection()
{
    return { 0.25, 0.5, 0.75, -0.125, 0.0625, 3.0, -4.0 };
}

inline bool sameValues (const BiquadSection& a, const BiquadSection& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2 && a.s1 == b.s1 && a.s2 == b.s2;
}

} // namespace corvo::design::testing
