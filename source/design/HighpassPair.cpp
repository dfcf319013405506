#include "CutDesign.h"
#include "MathConstants.h"

#include "MatchedPoles.h"
#include "PhiForm.h"

#include <algorithm>
#include <cmath>

namespace corvo::design::detail
{

namespace
{
    /** Above this quality the asymptotic match of design A is no longer tried. */
    constexpr double highpassAMaxQuality = 1.5;

    constexpr double degenerateLeadingTerm = 1e-20;

    bool insideStabilityTriangle (double a1, double a2)
    {
        return std::abs (a1) < 2.0 && a2 < 1.0 && a2 > std::abs (a1) - 1.0;
    }
} // namespace

std::optional<BiquadSection> highpassPairA (double w, double q)
{
    // The section is (t / w^2)(1 - z^-1)^2 / D(z) with D(1) = t and D(-1) = k t: it follows the analogue
    // asymptote (f / fc)^2 near 0 Hz and the analogue level pi^2 / (w^2 e) at Nyquist. Requiring
    // |H (fc)|^2 = Q^2 then leaves the quadratic u t^2 + h t + 16 s (1 - s) = 0 in t.
    const double s = std::sin (0.5 * w) * std::sin (0.5 * w);
    const double c = pi / w;
    const double e = std::sqrt ((1.0 - c * c) * (1.0 - c * c) + (c / q) * (c / q));
    const double k = 4.0 * e / (pi * pi);
    const double r0 = k + 1.0;
    const double h = -2.0 * r0 * 4.0 * s * (1.0 - s);
    const double v = 4.0 * s / (w * w * q);
    const double u = k * k * s + (1.0 - s) - v * v;
    const double d = h * h - 64.0 * s * (1.0 - s) * u;

    if (d < 0.0 || std::abs (u) < degenerateLeadingTerm)
        return std::nullopt;

    for (const double sign : { -1.0, 1.0 })
    {
        const double t = (sign * std::sqrt (d) - h) / (2.0 * u);
        const double a2 = 0.5 * (t * r0 - 2.0);
        const double a1 = t - 1.0 - a2;

        if (insideStabilityTriangle (a1, a2))
        {
            BiquadSection section;
            section.b0 = t / (w * w);
            section.b1 = -2.0 * section.b0;
            section.b2 = section.b0;
            section.a1 = a1;
            section.a2 = a2;
            return section;
        }
    }

    return std::nullopt;
}

BiquadSection highpassPairB (double w, double q)
{
    // Near Nyquist the matched poles alone overstate the damping the response shows; rho shrinks towards
    // sin (w/2) / (w/2) as w grows and lifts the effective quality accordingly.
    const double halfW = 0.5 * w;
    const double rho = std::pow (std::sin (halfW) / halfW, 1.5 * (w / pi) * (w / pi));
    const auto poles = matchedPoles (1.0 / (2.0 * q * rho), w);
    const auto phi = phiTermsAt (w);

    const double level = std::max (poles.A0 * phi.phi0 + poles.A1 * phi.phi1 + poles.A2 * phi.phi2, 0.0);

    BiquadSection section;
    section.b0 = std::sqrt (level) * q / (4.0 * phi.phi1);
    section.b1 = -2.0 * section.b0;
    section.b2 = section.b0;
    section.a1 = poles.a1;
    section.a2 = poles.a2;
    return section;
}

BiquadSection highpassPair (double w, double q)
{
    if (q <= highpassAMaxQuality)
        if (const auto a = highpassPairA (w, q))
            return *a;

    return highpassPairB (w, q);
}

} // namespace corvo::design::detail
