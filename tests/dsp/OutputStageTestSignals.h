#pragma once

// Signals and measurements shared by the output-stage tests.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <functional>

namespace corvo::testing
{

/** Two channels of 64-bit samples filled by `value (channel, index)`. */
inline juce::AudioBuffer<double> makeWork (int numSamples, const std::function<double (int, int)>& value)
{
    juce::AudioBuffer<double> work (2, numSamples);

    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < numSamples; ++k)
            work.setSample (c, k, value (c, k));

    return work;
}

/** The discrete-time Fourier transform of x[0 .. length - 1] at `cyclesPerSample`; of an impulse
    response, the filter's frequency response. */
inline std::complex<double> dtft (const double* x, int length, double cyclesPerSample)
{
    std::complex<double> sum;

    for (int k = 0; k < length; ++k)
        sum += x[k] * std::polar (1.0, -juce::MathConstants<double>::twoPi * cyclesPerSample * k);

    return sum;
}

/** The complex amplitude of the component at `cyclesPerSample` (not 0) in x[0 .. length - 1]: for
    A cos (w k + phi) over whole periods it is A e^(j phi). */
inline std::complex<double> component (const double* x, int length, double cyclesPerSample)
{
    return dtft (x, length, cyclesPerSample) * 2.0 / (double) length;
}

inline double toDb (double magnitude)
{
    return 20.0 * std::log10 (magnitude);
}

} // namespace corvo::testing
