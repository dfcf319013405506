#include "MathConstants.h"
#include "ShelfDesign.h"

#include "LinearSolve.h"
#include "PhiForm.h"

#include <cmath>

// The one-section shelves for q above 1, whose analogue shape over- and undershoots: both candidates
// solve the phi form of |H|^2 from values and slopes of the analogue magnitude at its extremes.

namespace corvo::design::detail
{

namespace
{
    constexpr double pivotFloor = 1e-30;
    constexpr double leadingTermFloor = 1e-30;

    /** The terms of |H|^2 in phi form at x = f / fc and their derivatives with respect to x. */
    struct MatchPoint
    {
        double s, ds, t, dt, V;
    };

    MatchPoint matchPointAt (const SecondOrderShelf& shelf, double x)
    {
        const double sinHalf = std::sin (0.5 * x * shelf.w);
        MatchPoint p;
        p.s = sinHalf * sinHalf;
        p.ds = std::sin (x * shelf.w) * 0.5 * shelf.w;
        p.t = 4.0 * p.s * (1.0 - p.s);
        p.dt = 4.0 * (1.0 - 2.0 * p.s) * p.ds;
        p.V = shelf.magnitudeSquared (x);
        return p;
    }

    /** The candidate from the phi forms of numerator and denominator: normalised, lifted by G for a low
        shelf, and kept only if stable. */
    std::optional<BiquadSection> shelfFromPhiForms (const SecondOrderShelf& shelf, double n1, double n2, double d1,
                                                    double d2)
    {
        const auto numerator = factorPhiForm (1.0, n1, n2);
        const auto denominator = factorPhiForm (1.0, d1, d2);
        if (! numerator.has_value() || ! denominator.has_value())
            return std::nullopt;

        auto section = normalisedSection (*numerator, *denominator);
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
} // namespace

std::optional<ShelfExtremes> findShelfExtremes (const SecondOrderShelf& shelf)
{
    // dM/dx = 0 reduces to P R^2 + Qx R - P = 0 in R = x^2. The roots are taken exactly as the
    // quadratic formula gives them: at q = 1 (P vanishing up to rounding) the smaller one comes out as
    // 0 and no extremes are reported, as the monotonic shape demands.
    const double A = shelf.A;
    const double P = shelf.y * (A - 1.0 / A);
    const double Qx = 2.0 * (A * A - 1.0 / (A * A));
    const double disc = Qx * Qx - 4.0 * P * P;

    if (! (std::abs (P) > leadingTermFloor) || ! (disc > 0.0))
        return std::nullopt;

    const double root = std::sqrt (disc);
    const double r1 = (-Qx + root) / (2.0 * P);
    const double r2 = (-Qx - root) / (2.0 * P);

    if (! (r1 > 0.0) || ! (r2 > 0.0))
        return std::nullopt;

    return ShelfExtremes { std::sqrt (std::min (r1, r2)), std::sqrt (std::max (r1, r2)) };
}

std::optional<BiquadSection> shelfCandidateK4 (const SecondOrderShelf& shelf, const ShelfExtremes& extremes)
{
    // |H|^2 = (phi0 + X0 phi1 + X1 phi2) / (phi0 + X2 phi1 + X3 phi2): value and zero slope at each
    // extreme give four linear equations.
    std::array<std::array<double, 4>, 4> m {};
    std::array<double, 4> rhs {};

    size_t row = 0;
    for (const double x : { extremes.xa, extremes.xb })
    {
        const auto p = matchPointAt (shelf, x);
        m[row] = { p.s, p.t, -p.V * p.s, -p.V * p.t };
        rhs[row++] = (p.V - 1.0) * (1.0 - p.s);
        m[row] = { p.ds, p.dt, -p.V * p.ds, -p.V * p.dt };
        rhs[row++] = -(p.V - 1.0) * p.ds;
    }

    const auto X = solveWithPartialPivoting (m, rhs, pivotFloor);
    if (! X.has_value())
        return std::nullopt;

    return shelfFromPhiForms (shelf, (*X)[0], (*X)[1], (*X)[2], (*X)[3]);
}

std::optional<BiquadSection> shelfCandidateE3 (const SecondOrderShelf& shelf, const ShelfExtremes& extremes)
{
    // |H|^2 = (phi0 + X1 MN phi1 + X0 phi2) / (phi0 + X1 phi1 + X2 phi2) holds the Nyquist level MN by
    // construction; value and zero slope at the lower extreme and the analogue curvature at 0 Hz,
    // d^2 M / dx^2 / 2 = y (A - 1/A), fix the rest.
    const double w2 = shelf.w * shelf.w;
    const double MN = shelf.magnitudeSquared (pi / shelf.w);
    const auto p = matchPointAt (shelf, extremes.xa);

    const std::array<std::array<double, 3>, 3> m { {
        { p.t, (MN - p.V) * p.s, -p.V * p.t },
        { p.dt, (MN - p.V) * p.ds, -p.V * p.dt },
        { w2, w2 * (MN - 1.0) / 4.0, -w2 },
    } };
    const std::array<double, 3> rhs { (p.V - 1.0) * (1.0 - p.s), -(p.V - 1.0) * p.ds,
                                      shelf.y * (shelf.A - 1.0 / shelf.A) };

    const auto X = solveWithPartialPivoting (m, rhs, pivotFloor);
    if (! X.has_value())
        return std::nullopt;

    return shelfFromPhiForms (shelf, (*X)[1] * MN, (*X)[0], (*X)[1], (*X)[2]);
}

} // namespace corvo::design::detail
