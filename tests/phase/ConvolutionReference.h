#pragma once

// What the convolver and engine tests compare against: random kernels and signals, a plain direct
// convolution in double precision, and the largest difference between two signals.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace corvo::phase::reference
{

/** `length` taps uniform in +-1/sqrt(length): an RMS gain of about 0.58, whatever the length. */
inline std::vector<float> randomKernel (int length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> taps ((size_t) length);
    const auto scale = 1.0f / std::sqrt ((float) length);
    for (auto& t : taps)
        t = uniform (random) * scale;
    return taps;
}

/** `length` samples uniform in +-0.5. */
inline std::vector<double> randomSignal (int length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> uniform (-0.5, 0.5);
    std::vector<double> x ((size_t) length);
    for (auto& v : x)
        v = uniform (random);
    return x;
}

/** y[n] = sum over j of h[j] x[n - delay - j]. */
inline std::vector<double> directConvolution (const std::vector<double>& x, const std::vector<float>& h, int delay)
{
    std::vector<double> y (x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        for (size_t j = 0; j < h.size(); ++j)
        {
            const auto i = (long) n - delay - (long) j;
            if (i < 0)
                break;
            sum += (double) h[j] * x[(size_t) i];
        }
        y[n] = sum;
    }
    return y;
}

/** The largest |a[n] - b[n]| for n from `from` up to `to` (or the end of the shorter signal). */
inline double largestDifference (const std::vector<double>& a, const std::vector<double>& b, size_t from = 0,
                                 size_t to = SIZE_MAX)
{
    double worst = 0.0;
    for (size_t n = from; n < std::min ({ to, a.size(), b.size() }); ++n)
        worst = std::max (worst, std::abs (a[n] - b[n]));
    return worst;
}

} // namespace corvo::phase::reference
