/*
 * Checks factorPhiForm, which turns three phi-form power coefficients back into a real quadratic,
 * and checks passesStabilityTest on single sections. The first two tests build P0, P1 and P2 from
 * known quadratics. They compare the recovered coefficients and the resulting squared magnitude
 * against P0·phi0 + P1·phi1 + P2·phi2 from phiTermsAt. The rest probe inputs that must be
 * rejected.
 */
#include "PhiForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvo::design
{
namespace
{
    TEST (FactorPhiForm, RecoversMinimumPhaseQuadratics)
    {
        const Quadratic cases[] = {
            { 1.0, -1.6, 0.8 }, { 0.5, 0.3, 0.1 }, { 2.0, 0.0, -0.5 }, { 1.0, 0.75819986, 0.060735929158960006 },
            { 0.3, -0.3, 0.0 },
        };

        for (const auto& c : cases)
        {
            // P0 and P1 are the squared values of the quadratic at z = 1 and z = -1, and P2 is -4
            // c0 c2; for {1, -1.6, 0.8} that gives P0 = 0.04, P1 = 11.56 and P2 = -3.2.
            const double P0 = (c.c0 + c.c1 + c.c2) * (c.c0 + c.c1 + c.c2);
            const double P1 = (c.c0 - c.c1 + c.c2) * (c.c0 - c.c1 + c.c2);
            const double P2 = -4.0 * c.c0 * c.c2;
            const auto f = factorPhiForm (P0, P1, P2);

            ASSERT_TRUE (f.has_value()) << c.c0 << " " << c.c1 << " " << c.c2;
            // The coefficients must come back with their sign and order unchanged, so each case is
            // the minimum-phase quadratic the test name calls for.
            EXPECT_NEAR (f->c0, c.c0, 1e-12);
            EXPECT_NEAR (f->c1, c.c1, 1e-12);
            EXPECT_NEAR (f->c2, c.c2, 1e-12);
        }
    }

    TEST (FactorPhiForm, TheFactorHasTheRequestedSquaredMagnitude)
    {
        const double P0 = 2.0, P1 = 0.4, P2 = -0.3;
        const auto f = factorPhiForm (P0, P1, P2);
        ASSERT_TRUE (f.has_value());

        for (const double w : { 0.1, 0.7, 1.9, 3.0 })
        {
            const auto phi = phiTermsAt (w);
            // z1 is e^(-iw), so power is |c0 + c1 z^-1 + c2 z^-2|^2 on the unit circle, which the
            // phi terms must reproduce at each tested w.
            const std::complex<double> z1 = std::polar (1.0, -w);
            const double power = std::norm (f->c0 + f->c1 * z1 + f->c2 * z1 * z1);
            EXPECT_NEAR (power, P0 * phi.phi0 + P1 * phi.phi1 + P2 * phi.phi2, 1e-12) << w;
        }
    }

    TEST (FactorPhiForm, FailsWhenNoRealQuadraticExists)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // A negative P0 or P1, even -1e-9, cannot be a squared magnitude, so no factor may be
        // returned.
        EXPECT_FALSE (factorPhiForm (-0.1, 1.0, 0.0).has_value());
        EXPECT_FALSE (factorPhiForm (1.0, -1e-9, 0.0).has_value());
        EXPECT_FALSE (factorPhiForm (1.0, 1.0, -1.5).has_value()); // m^2 + P2 < 0
        EXPECT_FALSE (factorPhiForm (0.0, 0.0, 0.0).has_value()); // vanishing leading coefficient
        EXPECT_FALSE (factorPhiForm (nan, 1.0, 0.0).has_value());
        EXPECT_FALSE (factorPhiForm (std::numeric_limits<double>::infinity(), 1.0, 0.0).has_value());
    }

    TEST (StabilityTest, AcceptsOnlyFiniteSectionsInsideTheTriangle)
    {
        struct Case
        {
            double a1, a2;
            bool stable;
        };
        // The accepted region is the strict triangle |a2| < 1, |a1| < 1 + a2. Points on its edges,
        // such as (0, 1), (1, 0) and (-1.5, 0.5), fail, while (±1.9, 0.95) and (0, -0.999) pass.
        const Case cases[] = {
            { 0.0, 0.0, true },   { -1.9, 0.95, true },  { 1.9, 0.95, true },  { 0.0, 0.999, true },
            { 0.0, 1.0, false },  { 2.0, 0.99, false },  { -1.5, 0.5, false }, { 1.0, 0.0, false },
            { 0.5, -0.6, false }, { 0.0, -0.999, true },
        };

        for (const auto& c : cases)
        {
            const BiquadSection s { 1.0, 0.0, 0.0, c.a1, c.a2 };
            EXPECT_EQ (passesStabilityTest (s), c.stable) << c.a1 << " " << c.a2;
        }

        // These poles are stable, so the case shows that a NaN or an infinity in the numerator
        // alone also fails the test.
        BiquadSection nonFinite { 1.0, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.1, 0.1 };
        EXPECT_FALSE (passesStabilityTest (nonFinite));
        nonFinite = { 1.0, 0.0, std::numeric_limits<double>::infinity(), 0.1, 0.1 };
        EXPECT_FALSE (passesStabilityTest (nonFinite));
    }
} // namespace
} // namespace corvo::design
