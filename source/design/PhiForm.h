#pragma once

#include "Biquad.h"

#include <optional>

namespace corvo::design
{

/** The coefficients c0 + c1 z^-1 + c2 z^-2 of one quadratic in z^-1. */
struct Quadratic
{
    double c0 = 1.0;
    double c1 = 0.0;
    double c2 = 0.0;
};

/** The phi form of a squared magnitude: |c0 + c1 z^-1 + c2 z^-2|^2 at angle w equals
    P0 phi0 + P1 phi1 + P2 phi2 with phi1 = sin^2 (w/2), phi0 = 1 - phi1, phi2 = 4 phi0 phi1, where
    P0 = (c0 + c1 + c2)^2, P1 = (c0 - c1 + c2)^2 and P2 = -4 c0 c2. Being linear in P0, P1, P2, it turns
    a magnitude match at several frequencies into a linear system. */
struct PhiTerms
{
    double phi0 = 1.0;
    double phi1 = 0.0;
    double phi2 = 0.0;
};

/** The phi terms at angle w (radians per sample). */
PhiTerms phiTermsAt (double w);

/** Recovers the minimum-phase quadratic whose squared magnitude has the phi form (P0, P1, P2).
    Returns nothing when no real quadratic has that magnitude (P0 or P1 negative, a negative value under
    the root) or the result is not finite or has a vanishing leading coefficient. */
std::optional<Quadratic> factorPhiForm (double P0, double P1, double P2);

/** True when the section's coefficients are finite and its poles lie strictly inside the unit circle
    (the stability triangle: |a1| < 2, a2 < 1, a2 > |a1| - 1). Every design candidate must pass it. */
bool passesStabilityTest (const BiquadSection& section);

/** The section numerator / denominator, both divided by the denominator's leading coefficient. */
BiquadSection normalisedSection (const Quadratic& numerator, const Quadratic& denominator);

} // namespace corvo::design
