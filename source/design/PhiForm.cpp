#include "PhiForm.h"

#include <cmath>

namespace corvo::design
{

namespace
{
    /** Leading coefficients at or below this are treated as zero when dividing by them. */
    constexpr double leadingCoefficientFloor = 1e-20;

    /** A factorisation whose leading coefficient is this small is rejected as degenerate. */
    constexpr double degenerateLeadingCoefficient = 1e-30;
} // namespace

PhiTerms phiTermsAt (double w)
{
    const double sinHalf = std::sin (0.5 * w);
    const double phi1 = sinHalf * sinHalf;
    const double phi0 = 1.0 - phi1;
    return { phi0, phi1, 4.0 * phi0 * phi1 };
}

std::optional<Quadratic> factorPhiForm (double P0, double P1, double P2)
{
    if (P0 < 0.0 || P1 < 0.0)
        return std::nullopt;

    // sqrt P0 = c0 + c1 + c2 and sqrt P1 = c0 - c1 + c2 fix c1 and c0 + c2; -P2 / 4 = c0 c2 fixes the
    // product, and the larger root for c0 keeps the zeros inside the unit circle.
    const double s0 = std::sqrt (P0);
    const double s1 = std::sqrt (P1);
    const double m = 0.5 * (s0 + s1);
    const double radicand = m * m + P2;

    if (radicand < 0.0)
        return std::nullopt;

    Quadratic q;
    q.c0 = 0.5 * (m + std::sqrt (radicand));
    q.c1 = 0.5 * (s0 - s1);
    q.c2 = std::abs (q.c0) <= leadingCoefficientFloor ? 0.0 : -P2 / (4.0 * q.c0);

    if (! std::isfinite (q.c0) || ! std::isfinite (q.c1) || ! std::isfinite (q.c2) ||
        std::abs (q.c0) <= degenerateLeadingCoefficient)
        return std::nullopt;

    return q;
}

bool passesStabilityTest (const BiquadSection& s)
{
    const bool finite = std::isfinite (s.b0) && std::isfinite (s.b1) && std::isfinite (s.b2) && std::isfinite (s.a1) &&
                        std::isfinite (s.a2);

    return finite && std::abs (s.a1) < 2.0 && s.a2 < 1.0 && s.a2 > std::abs (s.a1) - 1.0;
}

BiquadSection normalisedSection (const Quadratic& numerator, const Quadratic& denominator)
{
    const double scale = 1.0 / denominator.c0;
    BiquadSection s;
    s.b0 = numerator.c0 * scale;
    s.b1 = numerator.c1 * scale;
    s.b2 = numerator.c2 * scale;
    s.a1 = denominator.c1 * scale;
    s.a2 = denominator.c2 * scale;
    return s;
}

} // namespace corvo::design
