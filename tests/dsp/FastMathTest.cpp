/*
 * Checks the two-lane fast exponential, logarithm and tanh against the C library. Accuracy sweeps
 * run over large seeded sets of random inputs, and tables of edge values cover saturation, zeros,
 * denormals, infinities and NaN. Every call goes through onLanes, which puts the probe in the low
 * lane of a DoublePair and a second value in the high lane, so each check also shows that one
 * lane's input does not leak into the other. Accuracy keeps the worst relative error and the input
 * that produced it, which is printed before the bound is asserted.
 */
#include "dsp/FastMath.h"
#include "dsp/SaturationShaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace corvo
{
namespace
{
    // Edge values for the special-case tables: min is the smallest positive normal, about
    // 2.2e-308, and denorm_min the smallest positive subnormal.
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double smallestNormal = std::numeric_limits<double>::min();
    constexpr double smallestDenormal = std::numeric_limits<double>::denorm_min();

    /** Runs `f` on x in the low lane and on `partner` in the high lane and returns both results, so
        every check also sees that the lanes stay apart. */
    std::pair<double, double> onLanes (DoublePair (*f) (DoublePair), double x, double partner)
    {
        // DoublePair::of puts x in the low lane and partner in the high lane, and the two results
        // are read back lane by lane.
        const auto r = f (DoublePair::of (x, partner));
        return { r.low(), r.high() };
    }

    /** Inputs spread evenly in log-magnitude between 10^lowExponent and 10^highExponent, both signs
        when `bothSigns`, plus uniform inputs over [lowLinear, highLinear]. */
    std::vector<double> probes (double lowExponent, double highExponent, bool bothSigns, double lowLinear,
                                double highLinear)
    {
        std::vector<double> xs;
        // A fixed seed gives the same probe set on every run, so a reported worst input can be
        // reproduced.
        std::mt19937_64 random (7);
        std::uniform_real_distribution<double> exponent (lowExponent, highExponent), linear (lowLinear, highLinear);
        // Each iteration pushes two values, so every probe set holds 800000 inputs, half
        // log-spread and half linear.
        for (int i = 0; i < 400000; ++i)
        {
            const auto magnitude = std::pow (10.0, exponent (random));
            // With bothSigns, odd iterations negate the magnitude, so half of the log-spread
            // inputs are negative. The linear inputs keep whatever sign their range gives.
            xs.push_back (bothSigns && (i & 1) ? -magnitude : magnitude);
            xs.push_back (linear (random));
        }
        return xs;
    }

    // Starts at 0, so a run where every result is exact reports an error of 0 at x = 0.
    struct Accuracy
    {
        double worstRelative = 0.0, worstAt = 0.0;

        void add (double got, double expected, double x)
        {
            // Relative error, except where the reference is exactly 0, where the magnitude of the
            // result is used so that nothing is divided by 0. Example: got 1.0000000000000002 for
            // expected 1 gives about 2.2e-16.
            const auto error = expected == 0.0 ? std::abs (got) : std::abs (got - expected) / std::abs (expected);
            // Written as "not less or equal" so that a NaN error, for which every comparison is
            // false, is taken as a new worst instead of being passed over.
            if (! (error <= worstRelative))
                worstRelative = error, worstAt = x;
        }
    };

    TEST (FastMath, ExpIsWithinAFewUlpOfTheLibraryOverItsWholeRange)
    {
        Accuracy accuracy;
        // Every result that is a normal double: x from -708 to the overflow threshold.
        for (const auto x : probes (-20.0, std::log10 (708.0), true, -708.0, 709.78))
        {
            // The high lane gets -x, so the same sweep also covers each mirrored input.
            const auto [got, partner] = onLanes (fastmath::exp, x, -x);
            accuracy.add (got, std::exp (x), x);
            // Both ends of the range give normal results. For x above 708 the partner -x falls
            // below -708, and its result is not compared there.
            if (-x <= 709.78 && -x >= -708.0)
                accuracy.add (partner, std::exp (-x), -x);
        }
        std::printf ("exp: worst relative error %.3g at x = %.17g\n", accuracy.worstRelative, accuracy.worstAt);
        // An ulp near 1 is about 2.2e-16, so 1e-15 relative allows roughly 4.5 to 9 ulp depending
        // on where in its binade the result lies.
        EXPECT_LT (accuracy.worstRelative, 1.0e-15) << "at x = " << accuracy.worstAt;
    }

    TEST (FastMath, ExpSaturatesAtTheEndsAndKeepsItsSpecialValues)
    {
        struct Case
        {
            double x, expected;
        };
        // Tiny inputs must round to exactly 1, inputs above ln(DBL_MAX) must give +inf, and inputs
        // below -708 must give 0. For those the tolerance 1e-15 times 0 is 0, so the result must
        // be exactly 0 rather than a denormal.
        const Case cases[] = {
            { 0.0, 1.0 },
            { -0.0, 1.0 },
            { smallestDenormal, 1.0 },
            { -smallestDenormal, 1.0 },
            { 1.0e-300, 1.0 },
            { 709.78, std::exp (709.78) }, // just below overflow: the 2^1024 scale path
            { 709.78271289338397, std::exp (709.78271289338397) }, // ln (DBL_MAX) rounded down: finite
            { std::nextafter (709.78271289338397, inf), inf },
            { 709.79, inf },
            { 1.0e4, inf },
            { 1.0e308, inf },
            { inf, inf },
            { -708.0, std::exp (-708.0) },
            { -708.0000001, 0.0 },
            { -745.2, 0.0 },
            { -1.0e308, 0.0 },
            { -inf, 0.0 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (::testing::Message() << "x = " << c.x);
            // The high lane always holds 1, so it must give e whatever the low lane saturates to.
            const auto [got, partner] = onLanes (fastmath::exp, c.x, 1.0);
            // Infinities are compared for equality because EXPECT_NEAR cannot handle them: inf
            // minus inf is NaN.
            if (std::isinf (c.expected))
                EXPECT_EQ (got, inf);
            else
                EXPECT_NEAR (got, c.expected, 1.0e-15 * std::abs (c.expected));
            EXPECT_NEAR (partner, M_E, 1.0e-15);
        }

        // A NaN in the low lane must give NaN there and leave the high lane's exp(0) at exactly 1.
        const auto [fromNan, partner] = onLanes (fastmath::exp, nan, 0.0);
        EXPECT_TRUE (std::isnan (fromNan));
        EXPECT_EQ (partner, 1.0);
    }

    TEST (FastMath, LogIsWithinAFewUlpOfTheLibraryFromDenormalsToTheLargestDouble)
    {
        Accuracy accuracy;
        // Near 1, where ln x is near 0, a relative bound is the demanding one.
        for (const auto x : probes (-323.5, 308.2, false, 0.5, 2.0))
        {
            // The high lane gets 1/x, the probe mirrored through 1. For the smallest denormals 1/x
            // overflows to inf, and that lane's result is not scored.
            const auto [got, partner] = onLanes (fastmath::log, x, 1.0 / x);
            accuracy.add (got, std::log (x), x);
            if (std::isfinite (1.0 / x))
                accuracy.add (partner, std::log (1.0 / x), 1.0 / x);
        }
        // Hand-picked points: just either side of 1, where ln x is near 0, the first denormals,
        // both sides of the smallest normal, and the largest double.
        for (const auto x : { 1.0 + 1.0e-15, 1.0 - 1.0e-16, 1.0 + 2.2e-16, smallestDenormal, 3.0 * smallestDenormal,
                              smallestNormal, smallestNormal * (1.0 - 1.0e-15), std::numeric_limits<double>::max() })
            accuracy.add (onLanes (fastmath::log, x, 1.0).first, std::log (x), x);

        std::printf ("log: worst relative error %.3g at x = %.17g\n", accuracy.worstRelative, accuracy.worstAt);
        EXPECT_LT (accuracy.worstRelative, 1.0e-15) << "at x = " << accuracy.worstAt;
    }

    TEST (FastMath, LogKeepsItsSpecialValues)
    {
        // These must be exact: ln 1 is 0, and both signed zeros give -inf.
        EXPECT_EQ (onLanes (fastmath::log, 1.0, 2.0).first, 0.0);
        EXPECT_EQ (onLanes (fastmath::log, 0.0, 2.0).first, -inf);
        EXPECT_EQ (onLanes (fastmath::log, -0.0, 2.0).first, -inf);
        EXPECT_EQ (onLanes (fastmath::log, inf, 2.0).first, inf);
        // Negative inputs down to the smallest negative denormal, -inf and NaN must give NaN,
        // while the partner e must still give 1 within 1e-16.
        for (const auto x : { -1.0, -smallestDenormal, -inf, nan })
        {
            const auto [got, partner] = onLanes (fastmath::log, x, M_E);
            EXPECT_TRUE (std::isnan (got)) << "x = " << x;
            EXPECT_NEAR (partner, 1.0, 1.0e-16);
        }
    }

    /** The narrow-domain variants the shapers use, each over the whole domain it is given, against the
        C library: exp of x <= 0, log of normal doubles, ln (1 + t) for t in [0, 1], at both accuracies. */
    TEST (FastMath, NarrowVariantsMatchTheLibraryOverTheirWholeDomains)
    {
        // One row per function under test, with its C library reference, its own probe set and its
        // own bound.
        struct Variant
        {
            const char* name;
            DoublePair (*f) (DoublePair);
            double (*reference) (double);
            std::vector<double> xs;
            double bound;
        };
        const auto logOfOnePlusReference = [] (double t) { return std::log (1.0 + t); };
        // Log-spread and linear probes folded onto the non-positive side, so every value lies in
        // [-708, 0].
        auto nonPositive = probes (-20.0, std::log10 (708.0), false, -708.0, 0.0);
        for (auto& x : nonPositive)
            x = -std::abs (x);
        // Probes in [0, 1], with both ends and sqrt(2) - 1 appended explicitly.
        auto unitInterval = probes (-20.0, 0.0, false, 0.0, 1.0);
        unitInterval.push_back (0.0);
        unitInterval.push_back (1.0);
        unitInterval.push_back (std::sqrt (2.0) - 1.0);
        // The log-spread starts at the smallest normal, so only normal doubles are probed, and the
        // two ends of the normal range are appended.
        auto normals = probes (std::log10 (smallestNormal), 308.2, false, 0.5, 2.0);
        normals.push_back (smallestNormal);
        normals.push_back (std::numeric_limits<double>::max());

        constexpr auto reduced = fastmath::Accuracy::reduced;
        const auto exp = [] (double x) { return std::exp (x); };
        const auto log = [] (double x) { return std::log (x); };
        // The three functions at their default accuracy with the 1e-15 bound, then the same three
        // with Accuracy::reduced and looser bounds.
        const Variant variants[] = {
            { "expOfNonPositive", fastmath::expOfNonPositive, exp, nonPositive, 1.0e-15 },
            { "logOfNormal", fastmath::logOfNormal, log, normals, 1.0e-15 },
            { "logOfOnePlus", fastmath::logOfOnePlus, logOfOnePlusReference, unitInterval, 1.0e-15 },
            // The shorter polynomials: the bounds their fits promise, with room for the evaluation's rounding.
            { "expOfNonPositive, reduced", fastmath::expOfNonPositive<DoublePair, reduced>, exp, nonPositive, 2.0e-14 },
            { "logOfNormal, reduced", fastmath::logOfNormal<DoublePair, reduced>, log, normals, 1.1e-13 },
            { "logOfOnePlus, reduced", fastmath::logOfOnePlus<DoublePair, reduced>, logOfOnePlusReference, unitInterval,
              1.1e-13 },
        };
        for (const auto& v : variants)
        {
            Accuracy accuracy;
            for (const auto x : v.xs)
            {
                // The high lane always holds the set's first probe. Its result must equal what a
                // broadcast of that probe gives, so the low lane's value never changes the high
                // lane.
                const auto [got, partner] = onLanes (v.f, x, v.xs.front());
                accuracy.add (got, v.reference (x), x);
                EXPECT_EQ (partner, v.f (DoublePair::broadcast (v.xs.front())).low());
            }
            std::printf ("%s: worst relative error %.3g at x = %.17g\n", v.name, accuracy.worstRelative,
                         accuracy.worstAt);
            EXPECT_LT (accuracy.worstRelative, v.bound) << v.name << " at x = " << accuracy.worstAt;
        }

        // Below -708 the exponential stays at e^-708, a normal double: never a denormal, never 0.
        for (const auto x : { -708.0000001, -745.2, -1.0e308, -inf })
        {
            const auto got = onLanes (fastmath::expOfNonPositive, x, 0.0).first;
            EXPECT_GE (got, smallestNormal) << x;
            // e^-708 is about 3.3e-308, above the smallest normal of about 2.2e-308, so this floor
            // is itself a normal double.
            EXPECT_NEAR (got, std::exp (-708.0), 1.0e-15 * std::exp (-708.0)) << x;
        }
        // Exact fixed points: e^0 = 1, ln(1 + 0) = 0 and ln 1 = 0. NaN must pass through
        // expOfNonPositive.
        EXPECT_EQ (onLanes (fastmath::expOfNonPositive, 0.0, -1.0).first, 1.0);
        EXPECT_TRUE (std::isnan (onLanes (fastmath::expOfNonPositive, nan, 0.0).first));
        EXPECT_EQ (onLanes (fastmath::logOfOnePlus, 0.0, 1.0).first, 0.0);
        EXPECT_EQ (onLanes (fastmath::logOfNormal, 1.0, 2.0).first, 0.0);
    }

    TEST (FastMath, TanhFollowsTheOneExponentialFormulaAndSaturatesToExactlyOne)
    {
        // Against std::tanh: (1 - e) / (1 + e) loses relative accuracy as 1e-16 / |x| towards 0 (the
        // scalar formula does too), so the bound there is absolute; both are far below float precision.
        double worstAbsolute = 0.0, worstRelative = 0.0;
        // Log-spread magnitudes from 1e-12 to 10^2.5, about 316, with both signs, plus uniform
        // inputs over [-25, 25].
        for (const auto x : probes (-12.0, 2.5, true, -25.0, 25.0))
        {
            const auto got = onLanes (fastmath::tanh, x, -x);
            const auto expected = std::tanh (x);
            worstAbsolute = std::max (worstAbsolute, std::abs (got.first - expected));
            // tanh is odd, so the high lane, given -x, must be the exact negation of the low lane.
            EXPECT_EQ (got.second, -got.first);
            // Below 0.25 only the absolute bound applies: at x = 1e-12 an absolute error of 1e-16
            // would already be a relative error of 1e-4.
            if (std::abs (x) >= 0.25)
                worstRelative = std::max (worstRelative, std::abs (got.first - expected) / std::abs (expected));
        }
        std::printf ("tanh: worst absolute error %.3g, relative from |x| = 0.25 %.3g\n", worstAbsolute, worstRelative);
        EXPECT_LT (worstAbsolute, 5.0e-16);
        EXPECT_LT (worstRelative, 1.0e-15);

        // tanh(19.5) is 1 - 2e^-39, about 1 - 2.3e-17. That gap is less than half an ulp below 1
        // (about 5.5e-17), so from here up the result must round to exactly 1, right up to the
        // largest double and infinity.
        for (const auto x : { 19.5, 40.0, 400.0, 1.0e6, 1.0e300, std::numeric_limits<double>::max(), inf })
        {
            EXPECT_EQ (onLanes (fastmath::tanh, x, 0.0).first, 1.0) << x;
            EXPECT_EQ (onLanes (fastmath::tanh, -x, 0.0).first, -1.0) << x;
        }
        EXPECT_EQ (onLanes (fastmath::tanh, 0.0, 1.0).first, 0.0);
        // The smallest denormal must give exactly 0, not the denormal itself.
        EXPECT_EQ (onLanes (fastmath::tanh, smallestDenormal, 1.0).first, 0.0);
        EXPECT_TRUE (std::isnan (onLanes (fastmath::tanh, nan, 1.0).first));
    }

} // namespace
} // namespace corvo
