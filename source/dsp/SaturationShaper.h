#pragma once

#include "dsp/DoublePair.h"
#include "dsp/FastMath.h"
#include "dsp/SaturationTables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace corvo
{

/** The six saturation characters, in the order of a saturation band's `color` choice list. */
namespace SatColour
{
    constexpr int clean = 0;
    constexpr int warm = 1;
    constexpr int glow = 2;
    constexpr int silk = 3;
    constexpr int grit = 4;
    constexpr int edge = 5;

    constexpr int count = 6;
} // namespace SatColour

/** Number of saturation depths (`satMode`): "Soft", "Mid", "Deep". */
constexpr int satDepthCount = 3;

/** What the saturation depth changes in each character. */
struct SatModeParams
{
    double drive; ///< k: how hard Clean and Glow are driven
    double cleanTrimDb; ///< added to Clean's 6.49 dB output trim
    double glowTrimDb; ///< added to Glow's 6.34 dB output trim
    double glowBiasFactor; ///< Glow's bias, in units of 0.046
    double silkInputDb; ///< Silk's input gain
    double silkScale; ///< s: Silk's drive into its limiter, undone after it
};

/** The constants of a depth: 0 "Soft", 1 "Mid", 2 "Deep"; other values are clamped into 0..2. */
const SatModeParams& satModeParams (int depth) noexcept;

/** tanh from one exponential, (1 - e) / (1 + e) with e = exp (-2 |x|) and the sign of x: about twice as
    fast as std::tanh, within 2e-16 of it (relative error rising as 1e-16 / |x| towards 0, where the
    characters' output is linear anyway). */
double tanhFromExp (double x) noexcept;

namespace shaperDetail
{
    /** The fine table alone below this |x|, the coarse one alone from the fine table's end. */
    constexpr double crossoverStart = 0.09;

    constexpr int lastEntry = shaperTableSize - 1;
    constexpr int middleEntry = lastEntry / 2;

    /** tableLookup at or beyond the ends of the table (and 0 for a non-finite x), out of line: the
        band loops seldom go there. */
    double continuation (const double* table, double range, double x) noexcept;
} // namespace shaperDetail

/** Catmull-Rom interpolation in a 257-entry table spanning [-range, range] (entry i at
    -range + i range / 128), with the end entries repeated as outer neighbours.

    Beyond the table the curve goes on as a tanh that leaves the end entry with the interpolation's own
    slope there and levels off a quarter of a step's worth of end slope further on, so value and slope are
    continuous at both ends and the output stays bounded for any input. A non-finite x gives 0.

    Inline, so that a band loop interleaves the lookups of its lanes.
*/
inline double tableLookup (const double* p, double range, double x) noexcept
{
    using namespace shaperDetail;
    if (! (x > -range && x < range))
        return continuation (p, range, x);

    const auto step = range / (double) middleEntry;
    const auto position = (x + range) / step;
    const auto i = std::min ((int) position, lastEntry - 1);
    const auto f = position - (double) i;

    const auto p0 = p[std::max (i - 1, 0)];
    const auto p1 = p[i];
    const auto p2 = p[i + 1];
    const auto p3 = p[std::min (i + 2, lastEntry)];

    // Catmull-Rom spline through p1 and p2 with tangents (p2 - p0) / 2 and (p3 - p1) / 2, Horner form.
    const auto cubic = (3.0 * p1 - p0 - 3.0 * p2 + p3) * 0.5;
    const auto quadratic = p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3;
    const auto linear = (p2 - p0) * 0.5;
    return ((cubic * f + quadratic) * f + linear) * f + p1;
}

/** A shaper from a fine table over [-0.125, 0.125] and a coarse one over [-1.25, 1.25] (257 entries each):
    the fine table below |x| = 0.09, the coarse one from 0.125, and a smoothstep blend of the two between,
    which keeps value and slope continuous across the crossover. */
inline double tableShaper (const double* fine, const double* coarse, double x) noexcept
{
    using shaperDetail::crossoverStart;
    const auto magnitude = std::abs (x);

    if (magnitude < crossoverStart)
        return tableLookup (fine, fineTableRange, x);
    if (magnitude >= fineTableRange)
        return tableLookup (coarse, coarseTableRange, x);
    if (! std::isfinite (x))
        return 0.0;

    // Smoothstep: its slope is 0 at both ends of the crossover, so the blend's slope is the fine
    // table's at 0.09 and the coarse table's at 0.125.
    const auto a = tableLookup (fine, fineTableRange, x);
    const auto b = tableLookup (coarse, coarseTableRange, x);
    const auto t = (magnitude - crossoverStart) / (fineTableRange - crossoverStart);
    return a + (b - a) * t * t * (3.0 - 2.0 * t);
}

/** The Catmull-Rom cubic between entries i and i + 1 of a table, as tableLookup forms it: value
    ((cubic f + quadratic) f + linear) f + start at the fraction f. Worked out once per table, with
    tableLookup's own expressions, so a lookup that reads them gives tableLookup's result bit for bit. */
struct alignas (32) ShaperSegment
{
    double cubic, quadratic, linear, start;
};

/** The 256 segments of each table of shaperTableSize entries. */
using ShaperSegments = ShaperSegment[shaperTableSize - 1];

/** The fine and coarse tables of a table character ("Warm", "Grit" or "Edge") at a depth, with their
    segments; all nullptr for the other characters. */
struct ShaperTables
{
    const double* fine = nullptr;
    const double* coarse = nullptr;
    const ShaperSegment* fineSegments = nullptr;
    const ShaperSegment* coarseSegments = nullptr;
};

/** The tables of `colour` at `depth` (clamped into 0..2). */
ShaperTables shaperTablesFor (int colour, int depth) noexcept;

/** "Clean": a symmetric tanh clipper, u = tanh (2.969 k y) / (2.969 k) x trim. Its small-signal gain is
    the trim, 10^(6.49 / 20) = 2.111 at "Soft". */
struct CleanShape
{
    explicit CleanShape (const SatModeParams& mode) noexcept;
    double operator() (double y) const noexcept;

    /** Both channels of one frame (DoublePair) or two (TwoFrames) at once, with the tanh of FastMath.h
        (within about 1e-15 of the scalar one). */
    template <typename V>
    CORVO_VECTOR_INLINE V operator() (V y) const noexcept
    {
        return fastmath::tanh (splat<V> (drive) * y) * splat<V> (inverseDrive) * splat<V> (trim);
    }

    double drive, inverseDrive, trim;
};

/** "Glow": a biased tanh, recentred so that 0 maps to 0 and scaled so that its small-signal gain is the
    trim. The bias makes the curve asymmetric (even harmonics):
    u = (tanh (2.972 (k y + b)) - tanh (2.972 b)) / ((1 - tanh^2 (2.972 b)) 2.972 k) x trim. */
struct GlowShape
{
    explicit GlowShape (const SatModeParams& mode) noexcept;
    double operator() (double y) const noexcept;

    /** Both channels of one frame (DoublePair) or two (TwoFrames) at once, with the tanh of FastMath.h
        (within about 1e-15 of the scalar one). */
    template <typename V>
    CORVO_VECTOR_INLINE V operator() (V y) const noexcept
    {
        const auto argument = splat<V> (tanhScale) * (splat<V> (drive) * y + splat<V> (bias));
        return (fastmath::tanh (argument) - splat<V> (offset)) * splat<V> (scale);
    }

    /** 2.972: how steep the tanh is. */
    static constexpr double tanhScale = 2.972;
    double drive, bias, offset, scale;
};

namespace shaperDetail
{
    /** tableLookup for both lanes at once, each in its own table's segments, for x strictly inside the
        table's range (`range` and `step` per lane). The same operations in the same order as tableLookup,
        with its cubic's coefficients read from the segments, so each lane gives its result bit for bit. */
    CORVO_VECTOR_INLINE DoublePair lookupInside (const ShaperSegment* low, const ShaperSegment* high, DoublePair range,
                                                 DoublePair step, DoublePair x) noexcept
    {
        const auto position = (x + range) / step;
        const auto i = std::min ((int) position.low(), lastEntry - 1);
        const auto j = std::min ((int) position.high(), lastEntry - 1);
        const auto f = position - DoublePair::of ((double) i, (double) j);

        const auto& a = low[i];
        const auto& b = high[j];
        const auto cubic = DoublePair::of (a.cubic, b.cubic);
        const auto quadratic = DoublePair::of (a.quadratic, b.quadratic);
        const auto linear = DoublePair::of (a.linear, b.linear);
        return ((cubic * f + quadratic) * f + linear) * f + DoublePair::of (a.start, b.start);
    }
} // namespace shaperDetail

/** A table character at one depth. */
struct TableShape
{
    double operator() (double y) const noexcept { return tableShaper (tables.fine, tables.coarse, y); }

    /** Both channels: tableShaper lane by lane, bit for bit, without its branches. Each lane reads the
        table its |y| needs (fine below 0.125, else coarse); the coarse table is read a second time only
        when some lane sits in the blend between 0.09 and 0.125, and the continuation beyond the coarse
        table (or 0 for a non-finite y) is worked out only for lanes that need it. */
    CORVO_VECTOR_INLINE DoublePair operator() (DoublePair y) const noexcept
    {
        using namespace shaperDetail;
        const auto magnitude = absolute (y);
        const auto insideFine = lessThan (magnitude, DoublePair::broadcast (fineTableRange));
        const auto insideCoarse = lessThan (magnitude, DoublePair::broadcast (coarseTableRange));
        const auto inside = keepWhere (insideCoarse, y); // beyond the coarse table and NaN: 0, replaced below

        const auto fineLanes = laneBits (insideFine);
        const auto range =
            select (insideFine, DoublePair::broadcast (fineTableRange), DoublePair::broadcast (coarseTableRange));
        const auto step = select (insideFine, DoublePair::broadcast (fineTableRange / (double) middleEntry),
                                  DoublePair::broadcast (coarseTableRange / (double) middleEntry));
        auto result =
            lookupInside ((fineLanes & 1) != 0 ? tables.fineSegments : tables.coarseSegments,
                          (fineLanes & 2) != 0 ? tables.fineSegments : tables.coarseSegments, range, step, inside);

        const auto blending = bitAnd (insideFine, greaterThan (magnitude, DoublePair::broadcast (crossoverStart)));
        if (anyLane (blending))
        {
            const auto coarseRange = DoublePair::broadcast (coarseTableRange);
            const auto b = lookupInside (tables.coarseSegments, tables.coarseSegments, coarseRange,
                                         DoublePair::broadcast (coarseTableRange / (double) middleEntry), inside);
            const auto t = (magnitude - DoublePair::broadcast (crossoverStart)) /
                           DoublePair::broadcast (fineTableRange - crossoverStart);
            const auto blend =
                result + (b - result) * t * t * (DoublePair::broadcast (3.0) - DoublePair::broadcast (2.0) * t);
            result = select (blending, blend, result);
        }

        const auto coarseLanes = laneBits (insideCoarse);
        if (coarseLanes != 3)
            result = DoublePair::of (
                (coarseLanes & 1) != 0 ? result.low() : continuation (tables.coarse, coarseTableRange, y.low()),
                (coarseLanes & 2) != 0 ? result.high() : continuation (tables.coarse, coarseTableRange, y.high()));
        return result;
    }

    CORVO_VECTOR_INLINE TwoFrames operator() (TwoFrames y) const noexcept
    {
        return { (*this) (y.first), (*this) (y.second) };
    }

    ShaperTables tables;
};

} // namespace corvo
