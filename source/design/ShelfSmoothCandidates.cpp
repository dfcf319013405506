#include "MathConstants.h"
#include "ShelfDesign.h"

#include "PhiForm.h"

#include <algorithm>
#include <cmath>

// The one-section shelves for q up to 1 (monotonic analogue shape), and the fallbacks when the
// peaked candidates fail.

namespace corvo::design::detail
{

namespace
{
    /** The matched-z pole angle is kept just below pi so a pair never folds over Nyquist. */
    constexpr double maxPoleAngle = 3.1258846903218442;

    constexpr double dcTermFloor = 1e-300;
    constexpr double determinantFloor = 1e-20;

    /** (e1, e2) of 1 + e1 z^-1 + e2 z^-2 for the analogue pair of damping zeta at radius k fc. */
    std::optional<std::pair<double, double>> matchedZPair (double zeta, double k, double w)
    {
        // For zeta above 1 the pair is real and this form does not apply; the NaN of the root is caught
        // here because std::min would otherwise replace it by the angle cap.
        const double angle = std::sqrt (1.0 - zeta * zeta) * k * w;
        if (! std::isfinite (angle))
            return std::nullopt;

        const double r = std::exp (-zeta * k * w);
        return std::make_pair (-2.0 * r * std::cos (std::min (maxPoleAngle, angle)), r * r);
    }
} // namespace

std::optional<BiquadSection> shelfCandidateMZ (const SecondOrderShelf& shelf)
{
    const double g = shelf.gainDb;
    const double lowerRadius = std::pow (10.0, -g / 80.0);
    const double upperRadius = std::pow (10.0, g / 80.0);

    const auto zeros = matchedZPair (shelf.zeta, shelf.isHighShelf ? lowerRadius : upperRadius, shelf.w);
    const auto poles = matchedZPair (shelf.zeta, shelf.isHighShelf ? upperRadius : lowerRadius, shelf.w);
    if (! zeros.has_value() || ! poles.has_value())
        return std::nullopt;

    const auto [nA, nB] = *zeros;
    const auto [dA, dB] = *poles;
    const double zeroDc = 1.0 + nA + nB;
    const double poleDc = 1.0 + dA + dB;
    if (! (std::abs (zeroDc) > dcTermFloor) || ! (std::abs (poleDc) > dcTermFloor))
        return std::nullopt;

    // 0 dB at 0 Hz for the high shelf, G for the low shelf; this candidate carries G itself.
    const double r = shelf.isHighShelf ? 1.0 : std::pow (10.0, g / 20.0);
    const double S = r * poleDc / zeroDc;

    const BiquadSection section { S, S * nA, S * nB, dA, dB };
    if (! passesStabilityTest (section))
        return std::nullopt;

    return section;
}

std::optional<BiquadSection> shelfCandidatePT (const SecondOrderShelf& shelf)
{
    // Values at (1 - 2^-q) fc, at fc and at Nyquist and the curvature D0 at 0 Hz, solved in closed form
    // for the phi form and factored directly into the section.
    const double A = shelf.A;
    const double x = 2.0 * shelf.fc / shelf.sampleRate;
    const double MN = shelf.magnitudeSquared (1.0 / x);
    const double below = 1.0 - std::pow (2.0, -shelf.qc);
    const double xq = below * x;
    const double wq = std::sin (0.5 * pi * xq) * std::sin (0.5 * pi * xq);
    const double v = shelf.magnitudeSquared (below);
    const double tc = std::sin (0.5 * pi * x) * std::sin (0.5 * pi * x);
    const double o = shelf.magnitudeSquared (1.0);
    const double D0 = 4.0 * shelf.y * (A - 1.0 / A) / (pi * pi * x * x);

    const double ah = (MN - v) * wq * wq;
    const double Wr = (v - 1.0) * (1.0 - wq) - wq * D0 * (1.0 - wq);
    const double vp = (1.0 - v) * wq * (1.0 - wq);
    const double mr = (MN - o) * tc * tc;
    const double ag = (1.0 - o) * tc * (1.0 - tc);
    const double det = vp * mr - ah * ag;
    if (! (std::abs (det) > determinantFloor))
        return std::nullopt;

    const double op = (o - 1.0) * (1.0 - tc) - tc * D0 * (1.0 - tc);
    const double X1 = (vp * op - Wr * ag) / det;
    const double up = MN * X1;
    if (! (X1 > 0.0) || ! (up > 0.0))
        return std::nullopt;

    const double mp = (mr * Wr - ah * op) / det;
    const double Sd = (mp - X1) / 4.0;
    const double Dd = (D0 + mp - up) / 4.0;
    const double Ud = (std::sqrt (X1) + 1.0) / 2.0;
    const double Zd = Ud * Ud + Sd;
    const double aO = (std::sqrt (up) + 1.0) / 2.0;
    const double aP = aO * aO + Dd;
    if (! (Zd > 0.0) || ! (aP > 0.0))
        return std::nullopt;

    const double aS = (std::sqrt (aP) + aO) / 2.0;
    const double Vd = (std::sqrt (Zd) + Ud) / 2.0;

    BiquadSection section { aS / Vd, (1.0 - aO) / Vd, -Dd / (4.0 * aS * Vd), (1.0 - Ud) / Vd, -Sd / (4.0 * Vd * Vd) };
    if (! shelf.isHighShelf)
    {
        const double G = std::pow (10.0, shelf.gainDb / 20.0);
        section.b0 *= G;
        section.b1 *= G;
        section.b2 *= G;
    }

    if (! passesStabilityTest (section))
        return std::nullopt;

    return section;
}

} // namespace corvo::design::detail
