#include "MatchedShelf.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace corvo::design::detail
{

namespace
{
    /** Below this distance from unity the gain is nudged to unityGainNudge (about 0.0000869 dB), so the
        linear system of the match stays regular. */
    constexpr double unityGainTolerance = 1e-6;
    constexpr double unityGainNudge = 1.00001;

    // The two interior matching frequencies u = x / sqrt (k v + c), v = x^2, fitted so that the digital
    // shelf follows the analogue one closely at every shelf frequency up to Nyquist.
    constexpr double firstMatchSlope = 1.543;
    constexpr double firstMatchOffset = 0.16;
    constexpr double secondMatchSlope = 3.806;
    constexpr double secondMatchOffset = 0.947;

    double rootOfNonNegative (double x)
    {
        return std::sqrt (std::max (x, 0.0));
    }
} // namespace

void designMatchedShelf (bool isHighShelf, double frequency, double gainDb, double sampleRate, BiquadSection& out)
{
    // Both shelves are designed as a high shelf; the low shelf is the high shelf of the opposite gain
    // lifted by its own gain, which moves 0 dB to the top and gainDb to 0 Hz.
    const double t = isHighShelf ? gainDb : -gainDb;
    double G = std::pow (10.0, t / 20.0);
    if (std::abs (1.0 - G) < unityGainTolerance)
        G = unityGainNudge;

    const double x = 2.0 * frequency / sampleRate;
    const double v = x * x;
    const double X4 = v * v;
    const double B = (G + X4) / (X4 + 1.0 / G);

    const auto squaredMagnitude = [G, X4] (double u)
    {
        const double u4 = u * u * u * u;
        return (G * u4 + X4) / (u4 / G + X4);
    };
    const auto sinSquaredHalfPi = [] (double u)
    {
        const double s = std::sin (0.5 * pi * u);
        return s * s;
    };

    const double u2 = x / std::sqrt (firstMatchSlope * v + firstMatchOffset);
    const double u3 = x / std::sqrt (secondMatchSlope * v + secondMatchOffset);
    const double M2 = squaredMagnitude (u2);
    const double M3 = squaredMagnitude (u3);
    const double D = sinSquaredHalfPi (u2);
    const double E = sinSquaredHalfPi (u3);

    const double F = (1.0 - D) * (M2 - 1.0);
    const double C = D * D * (B - M2);
    const double Gq = E * E * (B - M3);
    const double Hq = (1.0 - E) * (M3 - 1.0);

    const double P = (Gq * F - Hq * C) / (-Gq * D * F + E * Hq * C);
    const double Fp = (F + P * D * F) / C;

    const double I = 0.5 * (rootOfNonNegative (Fp) + 1.0);
    const double Md = 0.5 * (I + rootOfNonNegative (I * I + 0.25 * (P - Fp)));

    const double K = 0.5 * (rootOfNonNegative (Fp * B) + 1.0);
    const double O = 0.5 * (K + rootOfNonNegative (K * K + 0.25 * (P - Fp * B)));

    const double N = Md == 0.0 ? 0.0 : 1.0 / Md;
    const double Z = O == 0.0 ? 0.0 : -(0.25 * (P - Fp * B)) / (4.0 * O);

    out.b0 = N * O;
    out.b1 = (1.0 - K) * N;
    out.b2 = Z * N;
    out.a1 = (1.0 - I) * N;
    out.a2 = -(0.25 * (P - Fp)) * N * N / 4.0;

    if (! isHighShelf)
    {
        const double lift = std::pow (10.0, gainDb / 20.0);
        out.b0 *= lift;
        out.b1 *= lift;
        out.b2 *= lift;
    }
}

} // namespace corvo::design::detail
