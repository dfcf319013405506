// The scaled complex division the FIR designer's responses use: equal to the runtime's quotient to a
// few ulps, also where |b|^2 would overflow or underflow a double, and non-finite for b = 0.

#include "ComplexDivide.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvo::design
{
namespace
{
    using Complex = std::complex<double>;

    TEST (ComplexDivide, MatchesTheRuntimeQuotientAcrossTheWholeRange)
    {
        const struct
        {
            Complex a, b;
        } cases[] = {
            { { 1.0, 2.0 }, { 3.0, -4.0 } }, // |re b| < |im b|
            { { -0.5, 0.25 }, { 7.0, 1.0 } }, // |re b| > |im b|
            { { 2.0, 0.0 }, { 0.0, 5.0 } }, // purely imaginary divisor
            { { 1e200, 1e200 }, { 1e200, -1e199 } }, // |b|^2 overflows
            { { 1e-200, 3e-200 }, { 2e-200, 1e-201 } }, // |b|^2 underflows
            { { 1e-150, 1.0 }, { 1e150, 1e150 } }, // tiny over huge
        };

        for (const auto& c : cases)
        {
            const auto expected = c.a / c.b;
            const auto got = divide (c.a, c.b);
            const auto tolerance = 8.0 * std::numeric_limits<double>::epsilon() * std::abs (expected);
            EXPECT_NEAR (got.real(), expected.real(), tolerance) << c.a << " / " << c.b;
            EXPECT_NEAR (got.imag(), expected.imag(), tolerance) << c.a << " / " << c.b;
        }
    }

    TEST (ComplexDivide, ByZeroIsNotFinite)
    {
        const auto q = divide ({ 1.0, 1.0 }, { 0.0, 0.0 });
        EXPECT_FALSE (std::isfinite (q.real()) && std::isfinite (q.imag()));
    }
} // namespace
} // namespace corvo::design
