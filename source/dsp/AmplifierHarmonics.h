#pragma once

#include <algorithm>
#include <cmath>

namespace corvo
{

/** The output amplifier's harmonic transfer curve, the part of the amplifier's output that is not a
    copy of its input.

    h(x) = x^2 (c0 + c1 x + c2 x^2 + c3 x^3 + c4 x^4 + c5 x^5): a fitted polynomial with no constant and
    no linear term, so a quiet signal passes nearly untouched. For a full-scale sine it gives a slight
    compression at the fundamental (about -59.7 dB, in opposite phase), the third harmonic at about
    -69.4 dB, the second at about -77.5 dB and a DC part; at -12 dBFS the second harmonic leads the third.
*/
namespace amplifierHarmonics
{
    /** Inputs are held within +/- this amplitude (+12 dBFS) before the polynomial. */
    constexpr double inputLimit = 3.9810717055349722;

    constexpr double c0 = -0.0002745541458379342;
    constexpr double c1 = -0.0014427063682458724;
    constexpr double c2 = 7.214320536338699e-06;
    constexpr double c3 = 7.836822600284778e-05;
    constexpr double c4 = -2.204326033198395e-07;
    constexpr double c5 = -2.3394266518395136e-06;

    /** The harmonic product of one sample; a non-finite sample contributes nothing. */
    inline double shape (double x) noexcept
    {
        if (! std::isfinite (x))
            return 0.0;

        const auto q = std::clamp (x, -inputLimit, inputLimit);
        return q * q * (c0 + q * (c1 + q * (c2 + q * (c3 + q * (c4 + q * c5)))));
    }
} // namespace amplifierHarmonics

} // namespace corvo
