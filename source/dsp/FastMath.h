#pragma once

#include "dsp/DoublePair.h"

#include <limits>

/** exp, log and tanh lane by lane on a DoublePair or TwoFrames, for the saturation characters' maths.

    They take the textbook route (range reduction, then a short polynomial on the reduced argument) with
    polynomials fitted on Chebyshev nodes over the reduced range (near-minimax), whose truncation error
    is below double rounding: measured against the C library, exp and log stay within a few units in the
    last place (relative error below 1e-15), see FastMathTest.cpp. All code is straight-line SSE2; no
    table, no branch, no call into libm.
*/
namespace corvo::fastmath
{

/** How close to the correctly rounded result a function comes. `full`: within a few units in the last
    place (relative error below 1e-15). `reduced`: shorter polynomials, relative error below 2e-14 for exp
    and 1.1e-13 for log (measured in FastMathTest.cpp), for chains of maths whose result is rounded to
    float long before such errors could show. */
enum class Accuracy
{
    full,
    reduced
};

/** A constant in both lanes, 16-byte aligned so that the SSE arithmetic can take it straight from memory. */
struct alignas (16) SplatConstant
{
    double lane[2];

    template <typename V>
    V get() const noexcept;
};

template <>
inline DoublePair SplatConstant::get<DoublePair>() const noexcept
{
    return DoublePair::loadAligned (lane);
}

template <>
inline TwoFrames SplatConstant::get<TwoFrames>() const noexcept
{
    return { DoublePair::loadAligned (lane), DoublePair::loadAligned (lane) };
}

template <>
inline FourFrames SplatConstant::get<FourFrames>() const noexcept
{
    return { get<TwoFrames>(), get<TwoFrames>() };
}

/** The constants of exp and log. They live in FastMath.cpp, out of the compiler's sight, so that each is
    one aligned memory operand: folded into a known value, every use would be rebuilt as a load and a
    shuffle. */
struct Constants
{
    SplatConstant log2e;
    /** ln 2 split for Cody-Waite reduction: the high part has 42 significant bits, so n x ln2Hi is exact
        for every |n| < 2^11; the low part is the rest of ln 2 rounded to double. */
    SplatConstant ln2Hi, ln2Lo;
    /** 1.5 x 2^52: adding it rounds a double of magnitude below 2^51 to an integer, which lands in the
        low bits of the sum's mantissa. */
    SplatConstant roundingShifter;
    /** exp of anything above 709.79 overflows (ln of the largest double is 709.7827); below -708 the
        result is under 3.3e-308, next to the smallest normal double, and is flushed to 0. */
    SplatConstant expHighest, expLowest;
    /** 2 e^r for |r| <= ln 2 / 2 as a polynomial of degree 11 (coefficients from r^0 up), doubled so
        that the scale can be 2^(n - 1). Fitted on Chebyshev nodes in 50-digit arithmetic: with these
        double coefficients its relative error is below 2e-17 over the range, so what is left is the
        rounding of its evaluation (degree 10 leaves 3.3e-16, which tanh's quotient doubles). */
    SplatConstant expSeries[12];
    /** The same fitted to degree 9: relative error below 1.9e-14 (Accuracy::reduced). */
    SplatConstant expSeriesReduced[10];

    SplatConstant sqrt2, smallestNormal, twoTo52, exponentBias, twoTo52Exponent;
    /** (atanh (s) / s - 1) / s^2 = 1/3 + s^2 / 5 + s^4 / 7 + ... as a polynomial of degree 6 in
        z = s^2 over the range log needs, z <= ((sqrt 2 - 1) / (sqrt 2 + 1))^2 = 0.0294, fitted on
        Chebyshev nodes: the relative error it leaves in ln m is below 5e-18 (the series needs nine
        terms for that). */
    SplatConstant atanhSeries[7];
    /** The same fitted to degree 4: relative error in ln m below 1.1e-13 (Accuracy::reduced). */
    SplatConstant atanhSeriesReduced[5];

    SplatConstant zero, half, one, two, minusTwo, infinity, minusInfinity, notANumber;
};

extern const Constants constants;

namespace detail
{
    /** c[0] + c[1] x + c[2] x^2 + ... + c[11] x^11 by Estrin's scheme: pairs, then pairs of pairs, so the
        longest chain is four multiply-adds deep where Horner's rule would be eleven. */
    template <typename V>
    CORVO_VECTOR_INLINE V polynomial11 (V x, const SplatConstant* c) noexcept
    {
        const auto x2 = x * x;
        const auto x4 = x2 * x2;
        const auto x8 = x4 * x4;
        const auto p01 = c[0].get<V>() + c[1].get<V>() * x, p23 = c[2].get<V>() + c[3].get<V>() * x;
        const auto p45 = c[4].get<V>() + c[5].get<V>() * x, p67 = c[6].get<V>() + c[7].get<V>() * x;
        const auto p89 = c[8].get<V>() + c[9].get<V>() * x, p1011 = c[10].get<V>() + c[11].get<V>() * x;
        const auto p0123 = p01 + p23 * x2, p4567 = p45 + p67 * x2, p891011 = p89 + p1011 * x2;
        return (p0123 + p4567 * x4) + p891011 * x8;
    }

    /** c[0] + c[1] x + ... + c[6] x^6 by Estrin's scheme. */
    template <typename V>
    CORVO_VECTOR_INLINE V polynomial6 (V x, const SplatConstant* c) noexcept
    {
        const auto x2 = x * x;
        const auto x4 = x2 * x2;
        const auto p01 = c[0].get<V>() + c[1].get<V>() * x, p23 = c[2].get<V>() + c[3].get<V>() * x;
        const auto p45 = c[4].get<V>() + c[5].get<V>() * x;
        const auto p456 = p45 + c[6].get<V>() * x2;
        return (p01 + p23 * x2) + p456 * x4;
    }

    /** c[0] + c[1] x + ... + c[9] x^9 by Estrin's scheme. */
    template <typename V>
    CORVO_VECTOR_INLINE V polynomial9 (V x, const SplatConstant* c) noexcept
    {
        const auto x2 = x * x;
        const auto x4 = x2 * x2;
        const auto x8 = x4 * x4;
        const auto p01 = c[0].get<V>() + c[1].get<V>() * x, p23 = c[2].get<V>() + c[3].get<V>() * x;
        const auto p45 = c[4].get<V>() + c[5].get<V>() * x, p67 = c[6].get<V>() + c[7].get<V>() * x;
        const auto p89 = c[8].get<V>() + c[9].get<V>() * x;
        return ((p01 + p23 * x2) + (p45 + p67 * x2) * x4) + p89 * x8;
    }

    /** c[0] + c[1] x + ... + c[4] x^4 by Estrin's scheme. */
    template <typename V>
    CORVO_VECTOR_INLINE V polynomial4 (V x, const SplatConstant* c) noexcept
    {
        const auto x2 = x * x;
        const auto p01 = c[0].get<V>() + c[1].get<V>() * x, p23 = c[2].get<V>() + c[3].get<V>() * x;
        return (p01 + p23 * x2) + c[4].get<V>() * (x2 * x2);
    }

    /** 2 e^r x 2^(n - 1) for x = n ln 2 + r, x already within [expLowest, expHighest] (or NaN). */
    template <Accuracy A, typename V>
    CORVO_VECTOR_INLINE V expInRange (V x) noexcept
    {
        const auto& k = constants;
        const auto shifted = x * k.log2e.get<V>() + k.roundingShifter.get<V>();
        const auto n = shifted - k.roundingShifter.get<V>();
        const auto r = (x - n * k.ln2Hi.get<V>()) - n * k.ln2Lo.get<V>();
        const auto series =
            A == Accuracy::full ? polynomial11<V> (r, k.expSeries) : polynomial9<V> (r, k.expSeriesReduced);
        return series * powerOfTwo (shifted, -1);
    }

    /** ln m for m in [sqrt(1/2), sqrt(2)]: 2 atanh (s) with s = (m - 1) / (m + 1), |s| <= 0.1716. */
    template <Accuracy A, typename V>
    CORVO_VECTOR_INLINE V logOfReduced (V m) noexcept
    {
        const auto& k = constants;
        const auto f = m - k.one.get<V>(); // exact: m lies within a factor 2 of 1
        const auto s = f / (k.two.get<V>() + f);
        const auto z = s * s;
        const auto twoS = s + s;
        const auto series =
            A == Accuracy::full ? polynomial6<V> (z, k.atanhSeries) : polynomial4<V> (z, k.atanhSeriesReduced);
        return twoS + twoS * (z * series);
    }

    /** e ln 2 + lnM, e ln 2 in two parts (Cody-Waite) so that results near 0 keep their relative
        accuracy. */
    template <typename V>
    CORVO_VECTOR_INLINE V addExponent (V e, V lnM) noexcept
    {
        const auto& k = constants;
        return e * k.ln2Hi.get<V>() + (e * k.ln2Lo.get<V>() + lnM);
    }
} // namespace detail

/** e^x lane by lane.

    Cody-Waite range reduction x = n ln 2 + r with n = round (x / ln 2) and |r| <= ln 2 / 2, then a
    degree-11 polynomial for e^r (see Constants::expSeries) and a scale by
    2^n built in the exponent field. The scale is applied as 2 e^r x 2^(n - 1) so that n = 1024 (x just
    below the overflow threshold) still works.

    Results: x above 709.79 or +inf gives +inf, as does every x whose result overflows; x below -708
    (results below 3.3e-308) or -inf gives +0 (the audio thread flushes denormals to zero anyway); NaN
    gives NaN.
*/
template <typename V>
CORVO_VECTOR_INLINE V exp (V x) noexcept
{
    const auto& k = constants;
    // The constant goes first: SSE min and max return their second operand when either is NaN, so a NaN
    // passes the clamp and stays NaN through the rest.
    const auto clamped = minimum (k.expHighest.get<V>(), maximum (k.expLowest.get<V>(), x));
    return bitAndNot (lessThan (x, k.expLowest.get<V>()), detail::expInRange<Accuracy::full> (clamped));
}

/** e^x lane by lane for x <= 0, as exp but for the lowest results: below x = -708 it gives e^-708
    (3.3e-308, still a normal double) instead of 0. Where a result that small is as good as 0 (it is
    added to 1, or multiplied into a value that is then rounded to float) this saves exp's upper clamp
    and its flush. x > 0 gives nonsense; NaN gives NaN.
*/
template <typename V, Accuracy A = Accuracy::full>
CORVO_VECTOR_INLINE V expOfNonPositive (V x) noexcept
{
    return detail::expInRange<A> (maximum (constants.expLowest.get<V>(), x));
}

/** ln x lane by lane for x > 0, finite (denormals included). Other inputs give finite nonsense: use
    this only where they cannot occur or their lanes are discarded, and log otherwise.

    x = 2^e m with m in [sqrt(1/2), sqrt(2)) (denormals are scaled by 2^52 first), then
    ln m = 2 atanh (s) with s = (m - 1) / (m + 1), |s| <= 0.1716, as 2 s + 2 s z P(z) with z = s^2 and P
    of degree 6 (see Constants::atanhSeries); e ln 2 is added in two parts (Cody-Waite) so that results
    near 0 keep their relative accuracy.
*/
template <typename V>
CORVO_VECTOR_INLINE V logOfPositive (V x) noexcept
{
    const auto& k = constants;
    const auto one = k.one.get<V>();

    const auto tiny = lessThan (x, k.smallestNormal.get<V>());
    const auto normalised = select (tiny, x * k.twoTo52.get<V>(), x);

    auto e = exponentField (normalised) - k.exponentBias.get<V>() - keepWhere (tiny, k.twoTo52Exponent.get<V>());
    auto m = mantissaOf (normalised);
    const auto high = greaterThan (m, k.sqrt2.get<V>());
    m = select (high, m * k.half.get<V>(), m);
    e = e + keepWhere (high, one);
    return detail::addExponent (e, detail::logOfReduced<Accuracy::full> (m));
}

/** ln x lane by lane for normal positive finite x (at least 2.2e-308), as logOfPositive without its
    rescaling of denormals. Other inputs give finite nonsense or infinities; discard their lanes. */
template <typename V, Accuracy A = Accuracy::full>
CORVO_VECTOR_INLINE V logOfNormal (V x) noexcept
{
    const auto& k = constants;
    auto e = exponentField (x) - k.exponentBias.get<V>();
    auto m = mantissaOf (x);
    const auto high = greaterThan (m, k.sqrt2.get<V>());
    m = select (high, m * k.half.get<V>(), m);
    e = e + keepWhere (high, k.one.get<V>());
    return detail::addExponent (e, detail::logOfReduced<A> (m));
}

/** ln (1 + t) lane by lane for t in [0, 1], as log (1 + t) computes it but without the exponent field:
    1 + t lies in [1, 2], so the exponent is 0, or 1 once 1 + t is halved above sqrt 2. */
template <typename V, Accuracy A = Accuracy::full>
CORVO_VECTOR_INLINE V logOfOnePlus (V t) noexcept
{
    const auto& k = constants;
    const auto m = k.one.get<V>() + t;
    const auto high = greaterThan (m, k.sqrt2.get<V>());
    const auto lnM = detail::logOfReduced<A> (select (high, m * k.half.get<V>(), m));
    return detail::addExponent (keepWhere (high, k.one.get<V>()), lnM);
}

/** ln x lane by lane, as logOfPositive for x > 0 and finite; +0 gives -inf, +inf gives +inf, a negative
    x or NaN gives NaN. */
template <typename V>
CORVO_VECTOR_INLINE V log (V x) noexcept
{
    const auto& k = constants;
    const auto zero = k.zero.get<V>();
    const auto regular = bitAnd (greaterThan (x, zero), lessThan (x, k.infinity.get<V>()));
    const auto special =
        select (equalTo (x, zero), k.minusInfinity.get<V>(), select (lessThan (x, zero), k.notANumber.get<V>(), x));
    return select (regular, logOfPositive (x), special);
}

/** tanh x from one exponential, (1 - e) / (1 + e) with e = e^(-2 |x|) and the sign of x, as the scalar
    tanhFromExp computes it. ±inf gives ±1; NaN gives NaN. From |x| = 354 on, e is 3.3e-308 rather than
    0, which leaves the quotient at exactly 1. */
template <typename V>
CORVO_VECTOR_INLINE V tanh (V x) noexcept
{
    const auto one = constants.one.get<V>();
    const auto e = expOfNonPositive (constants.minusTwo.get<V>() * absolute (x));
    return copySign ((one - e) / (one + e), x);
}

} // namespace corvo::fastmath
