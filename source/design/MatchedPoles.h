#pragma once

#include <cmath>

namespace corvo::design::detail
{

/** The impulse-invariant poles of an analogue pair with natural frequency w0 (radians per sample) and
    damping zeta, and the phi form (A0, A1, A2) of their squared magnitude (see PhiForm.h). Placing the
    poles exactly is what keeps the matched designs free of cramping (M. Vicanek, "Matched Second Order
    Digital Filters", 2016). */
struct MatchedPoles
{
    double a1 = 0.0;
    double a2 = 0.0;
    double A0 = 0.0;
    double A1 = 0.0;
    double A2 = 0.0;
};

inline MatchedPoles matchedPoles (double zeta, double w0)
{
    const double r = std::exp (-zeta * w0);
    const double c =
        zeta <= 1.0 ? std::cos (std::sqrt (1.0 - zeta * zeta) * w0) : std::cosh (std::sqrt (zeta * zeta - 1.0) * w0);
    MatchedPoles p;
    p.a1 = -2.0 * r * c;
    p.a2 = r * r;
    p.A0 = (1.0 + p.a1 + p.a2) * (1.0 + p.a1 + p.a2);
    p.A1 = (1.0 - p.a1 + p.a2) * (1.0 - p.a1 + p.a2);
    p.A2 = -4.0 * p.a2;
    return p;
}

} // namespace corvo::design::detail
