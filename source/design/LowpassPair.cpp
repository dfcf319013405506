#include "CutDesign.h"
#include "MathConstants.h"

#include "PhiForm.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace corvo::design::detail
{

namespace
{
    constexpr double determinantFloor = 1e-30;

    /** The quality above which the bilinear candidate's analogue target has a peak. Deliberately a hair
        above 1 / sqrt 2, so a Butterworth pair takes the peak-free branch. */
    constexpr double peakedQualityThreshold = 0.7071067812865476;

    // The fallback matches the analogue level at 0.6 fc and at fc.
    constexpr double fallbackMatchRatio = 0.6;

    /** Squared magnitude of the analogue lowpass pair at x = f / fc. */
    double lowpassTarget (double x, double q)
    {
        const double a = 1.0 - x * x;
        const double b = x / q;
        return 1.0 / (a * a + b * b);
    }

    double sinSquared (double x)
    {
        return std::sin (x) * std::sin (x);
    }

    std::optional<BiquadSection> stableOrNothing (const BiquadSection& section)
    {
        if (passesStabilityTest (section))
            return section;

        return std::nullopt;
    }

    std::optional<BiquadSection> fromPhiForms (const std::array<double, 3>& numerator,
                                               const std::array<double, 3>& denominator)
    {
        const auto n = factorPhiForm (numerator[0], numerator[1], numerator[2]);
        const auto d = factorPhiForm (denominator[0], denominator[1], denominator[2]);

        if (! n.has_value() || ! d.has_value())
            return std::nullopt;

        return stableOrNothing (normalisedSection (*n, *d));
    }

    double determinant3 (const std::array<std::array<double, 3>, 3>& m)
    {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
} // namespace

std::optional<BiquadSection> lowpassPairA (double w, double q)
{
    // |H|^2 = (phi0 + X1 TN phi1 + X0 phi2) / (phi0 + X1 phi1 + X2 phi2) is 1 at 0 Hz and TN at Nyquist
    // by construction; three interior points fix X0, X1, X2 linearly.
    const double TN = lowpassTarget (pi / w, q);
    const double d = std::sqrt (std::max (1.0 - 1.0 / (2.0 * q * q), 0.0));
    const double x1 = 0.5 * std::max (d, 0.5);
    const std::array<double, 3> points { x1, 2.0 * x1, 1.0 };

    std::array<std::array<double, 3>, 3> m {};
    std::array<double, 3> rhs {};

    for (size_t k = 0; k < 3; ++k)
    {
        const double s = sinSquared (0.5 * points[k] * w);
        const double T = k == 2 ? q * q : lowpassTarget (points[k], q);
        const double s4 = 4.0 * s * (1.0 - s);
        m[k] = { s4, (TN - T) * s, -T * s4 };
        rhs[k] = (T - 1.0) * (1.0 - s);
    }

    const double det = determinant3 (m);
    if (! (std::abs (det) >= determinantFloor))
        return std::nullopt;

    std::array<double, 3> X {};
    for (size_t column = 0; column < 3; ++column)
    {
        auto replaced = m;
        for (size_t row = 0; row < 3; ++row)
            replaced[row][column] = rhs[row];

        X[column] = determinant3 (replaced) / det;
        if (! std::isfinite (X[column]))
            return std::nullopt;
    }

    return fromPhiForms ({ 1.0, X[1] * TN, X[0] }, { 1.0, X[1], X[2] });
}

std::optional<BiquadSection> lowpassPairB (double w, double q)
{
    // First-order in phi1: |H|^2 = (phi0 + N1 phi1) / (phi0 + D1 phi1), matched at 0.6 fc and fc.
    const double sa = sinSquared (0.5 * fallbackMatchRatio * w);
    const double Ta = lowpassTarget (fallbackMatchRatio, q);
    const double sb = sinSquared (0.5 * w);
    const double Tb = q * q;

    const double det = sa * sb * (Ta - Tb);
    if (! (std::abs (det) >= determinantFloor))
        return std::nullopt;

    const double ga = (1.0 - sa) * (Ta - 1.0);
    const double hb = (1.0 - sb) * (Tb - 1.0);
    const double N1 = (Ta * sa * hb - Tb * sb * ga) / det;
    const double D1 = (sa * hb - sb * ga) / det;

    return fromPhiForms ({ 1.0, N1, 0.0 }, { 1.0, D1, 0.0 });
}

std::optional<BiquadSection> lowpassPairC (double w, double q)
{
    // A bilinear pair whose prewarped corner x is chosen so the digital peak (or knee) and the Nyquist
    // level v of the analogue pair are both kept.
    const double c = pi / w;
    const double v = 1.0 / std::sqrt ((1.0 - c * c) * (1.0 - c * c) + (c / q) * (c / q));
    const double vv = v * v;
    const double q2 = q * q;

    double x = 0.0;
    if (q > peakedQualityThreshold)
    {
        const double m = 2.0 * q2 / std::sqrt (4.0 * q2 - 1.0);
        x = std::tan (std::sqrt (1.0 - 1.0 / (2.0 * q2)) * 0.5 * w) * std::pow ((m * m - vv) / (m * m - 1.0), 0.25);
    }
    else
    {
        const double l = (1.0 - 4.0 * q2) / (4.0 * q2 * q2) + 1.0 / v;
        const double r = std::sqrt (std::max (std::sqrt (std::max (l, 0.0)) + 1.0 - 1.0 / (2.0 * q2), 0.0));
        x = std::min (std::tan (r * 0.5 * w), std::pow (std::max (1.0 - vv, 0.0), 0.25) * 0.5 * w);
    }

    if (! (x > 0.0))
        return std::nullopt;

    const double hv = std::sqrt (v);
    const double xa = 2.0 * std::atan (x / hv) / w;
    const double xb = 2.0 * std::atan (x) / w;
    const double ta = lowpassTarget (xa, q);
    const double tb = std::sqrt (lowpassTarget (xb, q));

    const double V = tb * tb - ta;
    const double Wq = (v - 1.0) * (v - 1.0);
    if (! (V > 0.0) || ! (Wq > 0.0))
        return std::nullopt;

    const double Bq = vv * V / (ta * (tb * tb + v) * Wq);
    const double Aq = V * v / (Wq * (ta + v));
    if (! (Bq > 0.0) || ! (Aq > 0.0))
        return std::nullopt;

    const double Cx = x * x;
    const double zeroTerm = hv * x / std::sqrt (Bq);
    const double poleTerm = x / std::sqrt (Aq);
    const double Dx = poleTerm + Cx + 1.0;

    BiquadSection section;
    section.b0 = (zeroTerm + Cx + v) / Dx;
    section.b1 = 2.0 * (Cx - v) / Dx;
    section.b2 = (Cx - zeroTerm + v) / Dx;
    section.a1 = 2.0 * (Cx - 1.0) / Dx;
    section.a2 = (Cx - poleTerm + 1.0) / Dx;
    return stableOrNothing (section);
}

BiquadSection lowpassPairD (double w)
{
    const double p = std::exp (-w);
    BiquadSection section;
    section.b0 = 1.0 - p;
    section.b1 = 0.0;
    section.b2 = 0.0;
    section.a1 = -p;
    section.a2 = 0.0;
    return section;
}

BiquadSection lowpassPair (double w, double q)
{
    if (const auto a = lowpassPairA (w, q))
        return *a;
    if (const auto b = lowpassPairB (w, q))
        return *b;
    if (const auto c = lowpassPairC (w, q))
        return *c;

    return lowpassPairD (w);
}

} // namespace corvo::design::detail
