#pragma once

// Measurements shared by the filter-stage tests.

#include "design/Biquad.h"

#include <cmath>
#include <complex>
#include <vector>

namespace corvo::testing
{

constexpr double twoPi = 6.283185307179586476925;

inline double toDb (std::complex<double> response)
{
    return 20.0 * std::log10 (std::abs (response));
}

/** Level in dB of a cascade's first `count` sections at a frequency. */
inline double cascadeDb (const design::SectionCascade& cascade, double frequencyHz, double sampleRate)
{
    return toDb (design::cascadeResponse (cascade, cascade.count, frequencyHz, sampleRate));
}

/** The spectrum of a finite impulse response at one frequency: sum of h[n] e^(-j w n). */
inline std::complex<double> measuredResponse (const std::vector<double>& impulseResponse, double frequencyHz,
                                              double sampleRate)
{
    const auto w = twoPi * frequencyHz / sampleRate;
    std::complex<double> sum;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += impulseResponse[n] * std::polar (1.0, -w * (double) n);
    return sum;
}

/** A unit impulse followed by silence. */
inline std::vector<double> impulse (int length)
{
    std::vector<double> x ((size_t) length, 0.0);
    x[0] = 1.0;
    return x;
}

/** Every state value of a cascade's 16 sections is 0. */
inline bool statesCleared (const design::SectionCascade& cascade)
{
    for (const auto& s : cascade.sections)
        if (s.s1 != 0.0 || s.s2 != 0.0)
            return false;
    return true;
}

/** The five coefficients of the first `count` sections are the same in both cascades. */
inline bool sameCoefficients (const design::SectionCascade& a, const design::SectionCascade& b)
{
    if (a.count != b.count)
        return false;
    for (int i = 0; i < a.count; ++i)
    {
        const auto& x = a.sections[(size_t) i];
        const auto& y = b.sections[(size_t) i];
        if (x.b0 != y.b0 || x.b1 != y.b1 || x.b2 != y.b2 || x.a1 != y.a1 || x.a2 != y.a2)
            return false;
    }
    return true;
}

} // namespace corvo::testing
