#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** For the maths on DoublePair and TwoFrames, which only runs fast inlined into its loop: the compiler
    otherwise keeps the larger TwoFrames functions out of line and passes every value through memory. */
#if defined(_MSC_VER)
#define CORVO_VECTOR_INLINE __forceinline
#else
#define CORVO_VECTOR_INLINE inline __attribute__ ((always_inline))
#endif

namespace corvo
{

/** Two doubles worked on together: the left and right channel of one sample frame in the low and high
    lane of an SSE2 register (a plain pair of doubles where SSE2 is missing). Every operation does per
    lane exactly the IEEE double operation its scalar counterpart does, so a lane gives bit for bit
    what scalar code gives.

    Masks are pairs whose lanes are all ones (true) or all zeros (false), as SSE2 comparisons make them.
*/
struct DoublePair
{
#if defined(__SSE2__)
    __m128d v;

    static DoublePair of (double low, double high) noexcept
    {
        return { _mm_set_pd (high, low) };
    }
    static DoublePair broadcast (double x) noexcept
    {
        return { _mm_set1_pd (x) };
    }
    /** The two doubles at `p` and `p + 1`; `p` needs 16-byte alignment. */
    static DoublePair loadAligned (const double* p) noexcept
    {
        return { _mm_load_pd (p) };
    }
    void storeAligned (double* p) const noexcept
    {
        _mm_store_pd (p, v);
    }

    double low() const noexcept
    {
        return _mm_cvtsd_f64 (v);
    }
    double high() const noexcept
    {
        return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
    }
#else
    double lane[2];

    static DoublePair of (double low, double high) noexcept
    {
        return { { low, high } };
    }
    static DoublePair broadcast (double x) noexcept
    {
        return { { x, x } };
    }
    static DoublePair loadAligned (const double* p) noexcept
    {
        return { { p[0], p[1] } };
    }
    void storeAligned (double* p) const noexcept
    {
        p[0] = lane[0];
        p[1] = lane[1];
    }

    double low() const noexcept
    {
        return lane[0];
    }
    double high() const noexcept
    {
        return lane[1];
    }
#endif
};

#if defined(__SSE2__)

inline DoublePair operator+ (DoublePair a, DoublePair b) noexcept
{
    return { _mm_add_pd (a.v, b.v) };
}
inline DoublePair operator- (DoublePair a, DoublePair b) noexcept
{
    return { _mm_sub_pd (a.v, b.v) };
}
inline DoublePair operator* (DoublePair a, DoublePair b) noexcept
{
    return { _mm_mul_pd (a.v, b.v) };
}
inline DoublePair operator/ (DoublePair a, DoublePair b) noexcept
{
    return { _mm_div_pd (a.v, b.v) };
}

inline DoublePair lessThan (DoublePair a, DoublePair b) noexcept
{
    return { _mm_cmplt_pd (a.v, b.v) };
}
inline DoublePair lessOrEqual (DoublePair a, DoublePair b) noexcept
{
    return { _mm_cmple_pd (a.v, b.v) };
}
inline DoublePair greaterThan (DoublePair a, DoublePair b) noexcept
{
    return { _mm_cmpgt_pd (a.v, b.v) };
}
inline DoublePair equalTo (DoublePair a, DoublePair b) noexcept
{
    return { _mm_cmpeq_pd (a.v, b.v) };
}
/** True in a lane where either value is NaN. */
inline DoublePair unordered (DoublePair a, DoublePair b) noexcept
{
    return { _mm_cmpunord_pd (a.v, b.v) };
}

inline DoublePair bitAnd (DoublePair a, DoublePair b) noexcept
{
    return { _mm_and_pd (a.v, b.v) };
}
inline DoublePair bitOr (DoublePair a, DoublePair b) noexcept
{
    return { _mm_or_pd (a.v, b.v) };
}
/** ~a & b */
inline DoublePair bitAndNot (DoublePair a, DoublePair b) noexcept
{
    return { _mm_andnot_pd (a.v, b.v) };
}

/** Lane by lane the smaller / larger value; where either is NaN the result is `b`, as the SSE2
    instructions do. */
inline DoublePair minimum (DoublePair a, DoublePair b) noexcept
{
    return { _mm_min_pd (a.v, b.v) };
}
inline DoublePair maximum (DoublePair a, DoublePair b) noexcept
{
    return { _mm_max_pd (a.v, b.v) };
}

/** True when the mask is true in either lane. */
inline bool anyLane (DoublePair mask) noexcept
{
    return _mm_movemask_pd (mask.v) != 0;
}

/** The mask's lanes as bits: 1 for the low lane, 2 for the high one. */
inline int laneBits (DoublePair mask) noexcept
{
    return _mm_movemask_pd (mask.v);
}

/** The IEEE exponent field (0 to 2047) of each lane, as a double. */
inline DoublePair exponentField (DoublePair a) noexcept
{
    // The field shifted down and ORed into the mantissa of 2^52 is the double 2^52 + field.
    const auto twoTo52 = _mm_set1_pd (4503599627370496.0);
    const auto field = _mm_srli_epi64 (_mm_castpd_si128 (a.v), 52);
    return { _mm_sub_pd (_mm_or_pd (_mm_castsi128_pd (field), twoTo52), twoTo52) };
}

/** Each lane's mantissa with the exponent of 1.0: in [1, 2) for a positive normal number. */
inline DoublePair mantissaOf (DoublePair a) noexcept
{
    const auto mantissaBits = _mm_set1_epi64x (0x000fffffffffffffLL);
    const auto one = _mm_set1_pd (1.0);
    return { _mm_or_pd (_mm_and_pd (a.v, _mm_castsi128_pd (mantissaBits)), one) };
}

/** 2^(n + bias) for each lane, where `shifted` is an integer n (|n| < 2^31) plus 1.5 x 2^52, so that
    n sits in the low bits of its mantissa; n + bias must lie in [-1022, 1023]. */
inline DoublePair powerOfTwo (DoublePair shifted, int bias) noexcept
{
    // The low 12 bits of (mantissa bits + 1023 + bias) are n's biased exponent; shifting them into the
    // exponent field drops everything above.
    const auto biased = _mm_add_epi64 (_mm_castpd_si128 (shifted.v), _mm_set1_epi64x (1023 + bias));
    return { _mm_castsi128_pd (_mm_slli_epi64 (biased, 52)) };
}

#else

namespace pairDetail
{
    template <typename Op>
    DoublePair perLane (DoublePair a, DoublePair b, Op op) noexcept
    {
        return { { op (a.lane[0], b.lane[0]), op (a.lane[1], b.lane[1]) } };
    }

    inline std::uint64_t bitsOf (double x) noexcept
    {
        std::uint64_t u;
        std::memcpy (&u, &x, sizeof u);
        return u;
    }

    inline double fromBits (std::uint64_t u) noexcept
    {
        double x;
        std::memcpy (&x, &u, sizeof x);
        return x;
    }

    inline double maskOf (bool b) noexcept
    {
        return fromBits (b ? ~std::uint64_t {} : 0);
    }
} // namespace pairDetail

inline DoublePair operator+ (DoublePair a, DoublePair b) noexcept
{
    return pairDetail::perLane (a, b, [] (double x, double y) { return x + y; });
}
inline DoublePair operator- (DoublePair a, DoublePair b) noexcept
{
    return pairDetail::perLane (a, b, [] (double x, double y) { return x - y; });
}
inline DoublePair operator* (DoublePair a, DoublePair b) noexcept
{
    return pairDetail::perLane (a, b, [] (double x, double y) { return x * y; });
}
inline DoublePair operator/ (DoublePair a, DoublePair b) noexcept
{
    return pairDetail::perLane (a, b, [] (double x, double y) { return x / y; });
}

inline DoublePair lessThan (DoublePair a, DoublePair b) noexcept
{
    return pairDetail::perLane (a, b, [] (double x, double y) { return pairDetail::maskOf (x < y); });
}
inline DoublePair lessOrEqual (DoublePair a, DoublePair b) noexcept
{
    return pairDetail::perLane (a, b, [] (double x, double y) { return pairDetail::maskOf (x <= y); });
}
inline DoublePair greaterThan (DoublePair a, DoublePair b) noexcept
{
    return pairDetail::perLane (a, b, [] (double x, double y) { return pairDetail::maskOf (x > y); });
}
inline DoublePair equalTo (DoublePair a, DoublePair b) noexcept
{
    return pairDetail::perLane (a, b, [] (double x, double y) { return pairDetail::maskOf (x == y); });
}
inline DoublePair unordered (DoublePair a, DoublePair b) noexcept
{
    return pairDetail::perLane (a, b, [] (double x, double y) { return pairDetail::maskOf (x != x || y != y); });
}

inline DoublePair bitAnd (DoublePair a, DoublePair b) noexcept
{
    using namespace pairDetail;
    return perLane (a, b, [] (double x, double y) { return fromBits (bitsOf (x) & bitsOf (y)); });
}
inline DoublePair bitOr (DoublePair a, DoublePair b) noexcept
{
    using namespace pairDetail;
    return perLane (a, b, [] (double x, double y) { return fromBits (bitsOf (x) | bitsOf (y)); });
}
inline DoublePair bitAndNot (DoublePair a, DoublePair b) noexcept
{
    using namespace pairDetail;
    return perLane (a, b, [] (double x, double y) { return fromBits (~bitsOf (x) & bitsOf (y)); });
}

inline DoublePair minimum (DoublePair a, DoublePair b) noexcept
{
    return pairDetail::perLane (a, b, [] (double x, double y) { return x < y ? x : y; });
}
inline DoublePair maximum (DoublePair a, DoublePair b) noexcept
{
    return pairDetail::perLane (a, b, [] (double x, double y) { return x > y ? x : y; });
}

inline bool anyLane (DoublePair mask) noexcept
{
    return pairDetail::bitsOf (mask.lane[0]) != 0 || pairDetail::bitsOf (mask.lane[1]) != 0;
}

inline int laneBits (DoublePair mask) noexcept
{
    return (pairDetail::bitsOf (mask.lane[0]) != 0 ? 1 : 0) | (pairDetail::bitsOf (mask.lane[1]) != 0 ? 2 : 0);
}

inline DoublePair exponentField (DoublePair a) noexcept
{
    using namespace pairDetail;
    return { { (double) (bitsOf (a.lane[0]) >> 52), (double) (bitsOf (a.lane[1]) >> 52) } };
}

inline DoublePair mantissaOf (DoublePair a) noexcept
{
    using namespace pairDetail;
    const auto one = bitsOf (1.0);
    constexpr std::uint64_t mantissaBits = 0x000fffffffffffffULL;
    return { { fromBits ((bitsOf (a.lane[0]) & mantissaBits) | one),
               fromBits ((bitsOf (a.lane[1]) & mantissaBits) | one) } };
}

inline DoublePair powerOfTwo (DoublePair shifted, int bias) noexcept
{
    using namespace pairDetail;
    const auto scale = [bias] (double s) { return fromBits ((bitsOf (s) + (std::uint64_t) (1023 + bias)) << 52); };
    return { { scale (shifted.lane[0]), scale (shifted.lane[1]) } };
}

#endif

/** `a` where the mask is true, +0 elsewhere. */
inline DoublePair keepWhere (DoublePair mask, DoublePair a) noexcept
{
    return bitAnd (mask, a);
}

/** `a` where the mask is true, `b` elsewhere. */
inline DoublePair select (DoublePair mask, DoublePair a, DoublePair b) noexcept
{
    return bitOr (bitAnd (mask, a), bitAndNot (mask, b));
}

/** |a| lane by lane (clears the sign bit). */
inline DoublePair absolute (DoublePair a) noexcept
{
    return bitAndNot (DoublePair::broadcast (-0.0), a);
}

/** True in a lane holding a finite value (not an infinity, not NaN). */
inline DoublePair isFinite (DoublePair a) noexcept
{
    return lessOrEqual (absolute (a), DoublePair::broadcast (std::numeric_limits<double>::max()));
}

/** The magnitude of `magnitude` with the sign of `sign`, lane by lane. */
inline DoublePair copySign (DoublePair magnitude, DoublePair sign) noexcept
{
    const auto signBit = DoublePair::broadcast (-0.0);
    return bitOr (bitAndNot (signBit, magnitude), bitAnd (signBit, sign));
}

/** Two vectors side by side (two DoublePairs: two sample frames; two of those: four), whose maths does
    not depend on each other. Each operation is applied to one half and then the other, so the two
    chains of dependent operations of a long function (exp, log) interleave in the instruction stream
    and overlap in the pipeline, where one half alone would leave it waiting on each result.

    The operations are templates on the half, always inlined: a vector kernel file built for wider
    registers makes its own SideBySide of its own (file-local) half type, which then shares no code
    with the baseline's. */
template <typename Half>
struct SideBySide
{
    Half first, second;
};

using TwoFrames = SideBySide<DoublePair>;
using FourFrames = SideBySide<TwoFrames>;

#define CORVO_SIDE_BY_SIDE_BINARY(name)                                                                                \
    template <typename Half>                                                                                           \
    CORVO_VECTOR_INLINE SideBySide<Half> name (SideBySide<Half> a, SideBySide<Half> b) noexcept                        \
    {                                                                                                                  \
        return { name (a.first, b.first), name (a.second, b.second) };                                                 \
    }

CORVO_SIDE_BY_SIDE_BINARY (operator+)
CORVO_SIDE_BY_SIDE_BINARY (operator-)
CORVO_SIDE_BY_SIDE_BINARY (operator*)
CORVO_SIDE_BY_SIDE_BINARY (operator/)
CORVO_SIDE_BY_SIDE_BINARY (lessThan)
CORVO_SIDE_BY_SIDE_BINARY (lessOrEqual)
CORVO_SIDE_BY_SIDE_BINARY (greaterThan)
CORVO_SIDE_BY_SIDE_BINARY (equalTo)
CORVO_SIDE_BY_SIDE_BINARY (bitAnd)
CORVO_SIDE_BY_SIDE_BINARY (bitOr)
CORVO_SIDE_BY_SIDE_BINARY (bitAndNot)
CORVO_SIDE_BY_SIDE_BINARY (minimum)
CORVO_SIDE_BY_SIDE_BINARY (maximum)
CORVO_SIDE_BY_SIDE_BINARY (keepWhere)
CORVO_SIDE_BY_SIDE_BINARY (copySign)
#undef CORVO_SIDE_BY_SIDE_BINARY

template <typename Half>
CORVO_VECTOR_INLINE SideBySide<Half> select (SideBySide<Half> mask, SideBySide<Half> a, SideBySide<Half> b) noexcept
{
    return { select (mask.first, a.first, b.first), select (mask.second, a.second, b.second) };
}
template <typename Half>
CORVO_VECTOR_INLINE SideBySide<Half> absolute (SideBySide<Half> a) noexcept
{
    return { absolute (a.first), absolute (a.second) };
}
template <typename Half>
CORVO_VECTOR_INLINE SideBySide<Half> exponentField (SideBySide<Half> a) noexcept
{
    return { exponentField (a.first), exponentField (a.second) };
}
template <typename Half>
CORVO_VECTOR_INLINE SideBySide<Half> mantissaOf (SideBySide<Half> a) noexcept
{
    return { mantissaOf (a.first), mantissaOf (a.second) };
}
template <typename Half>
CORVO_VECTOR_INLINE SideBySide<Half> powerOfTwo (SideBySide<Half> shifted, int bias) noexcept
{
    return { powerOfTwo (shifted.first, bias), powerOfTwo (shifted.second, bias) };
}
template <typename Half>
CORVO_VECTOR_INLINE bool anyLane (SideBySide<Half> mask) noexcept
{
    return anyLane (bitOr (mask.first, mask.second));
}

/** `x` in every lane of a DoublePair or TwoFrames. */
template <typename V>
V splat (double x) noexcept;

template <>
inline DoublePair splat<DoublePair> (double x) noexcept
{
    return DoublePair::broadcast (x);
}

template <>
inline TwoFrames splat<TwoFrames> (double x) noexcept
{
    return { DoublePair::broadcast (x), DoublePair::broadcast (x) };
}

template <>
inline FourFrames splat<FourFrames> (double x) noexcept
{
    return { splat<TwoFrames> (x), splat<TwoFrames> (x) };
}

} // namespace corvo
