// The saturation band loops on the AVX2 path. This file alone is compiled with AVX2 and FMA enabled; it
// runs only where activeSimdPath() chose AVX2. Its vector types live in an unnamed namespace, so every
// shape, exp and log instantiated for them here is this file's own and no function built for AVX2 can
// stand in for one of the baseline's at link time.

#include "dsp/SaturationBandKernels.h"

#include "dsp/SaturationShaper.h"
#include "dsp/SilkChain.h"

#include <cstdint>
#include <immintrin.h>
#include <limits>

namespace corvo
{
namespace
{
    /** One frame, left and right, in a 128-bit register: the band filters' recursions. */
    struct Pair
    {
        __m128d v;
    };

    CORVO_VECTOR_INLINE Pair operator+ (Pair a, Pair b) noexcept
    {
        return { _mm_add_pd (a.v, b.v) };
    }
    CORVO_VECTOR_INLINE Pair operator- (Pair a, Pair b) noexcept
    {
        return { _mm_sub_pd (a.v, b.v) };
    }
    CORVO_VECTOR_INLINE Pair operator* (Pair a, Pair b) noexcept
    {
        return { _mm_mul_pd (a.v, b.v) };
    }

    CORVO_VECTOR_INLINE Pair pairOf (const double* lanes) noexcept
    {
        return { _mm_loadu_pd (lanes) };
    }
    CORVO_VECTOR_INLINE Pair pairSplat (double x) noexcept
    {
        return { _mm_set1_pd (x) };
    }
    /** The lanes of `a` that hold a finite value, +0 in the others. */
    CORVO_VECTOR_INLINE Pair keepFinite (Pair finiteTest, Pair a) noexcept
    {
        const auto magnitude = _mm_andnot_pd (_mm_set1_pd (-0.0), finiteTest.v);
        const auto finite = _mm_cmple_pd (magnitude, _mm_set1_pd (std::numeric_limits<double>::max()));
        return { _mm_and_pd (finite, a.v) };
    }

    /** Two frames (left, right, left, right) in a 256-bit register: the shapes' maths. */
    struct Quad
    {
        __m256d v;
    };

    CORVO_VECTOR_INLINE Quad operator+ (Quad a, Quad b) noexcept
    {
        return { _mm256_add_pd (a.v, b.v) };
    }
    CORVO_VECTOR_INLINE Quad operator- (Quad a, Quad b) noexcept
    {
        return { _mm256_sub_pd (a.v, b.v) };
    }
    CORVO_VECTOR_INLINE Quad operator* (Quad a, Quad b) noexcept
    {
        return { _mm256_mul_pd (a.v, b.v) };
    }
    CORVO_VECTOR_INLINE Quad operator/ (Quad a, Quad b) noexcept
    {
        return { _mm256_div_pd (a.v, b.v) };
    }

    // The comparisons are the ordered, non-signalling ones SSE2's cmplt, cmpgt and cmpeq make.
    CORVO_VECTOR_INLINE Quad lessThan (Quad a, Quad b) noexcept
    {
        return { _mm256_cmp_pd (a.v, b.v, _CMP_LT_OS) };
    }
    // The lane-pair template's full set of comparisons, used or not by this file's loops.
    [[maybe_unused]] CORVO_VECTOR_INLINE Quad lessOrEqual (Quad a, Quad b) noexcept
    {
        return { _mm256_cmp_pd (a.v, b.v, _CMP_LE_OS) };
    }
    CORVO_VECTOR_INLINE Quad greaterThan (Quad a, Quad b) noexcept
    {
        return { _mm256_cmp_pd (a.v, b.v, _CMP_GT_OS) };
    }
    [[maybe_unused]] CORVO_VECTOR_INLINE Quad equalTo (Quad a, Quad b) noexcept
    {
        return { _mm256_cmp_pd (a.v, b.v, _CMP_EQ_OQ) };
    }
    CORVO_VECTOR_INLINE Quad bitAnd (Quad a, Quad b) noexcept
    {
        return { _mm256_and_pd (a.v, b.v) };
    }
    CORVO_VECTOR_INLINE Quad bitOr (Quad a, Quad b) noexcept
    {
        return { _mm256_or_pd (a.v, b.v) };
    }
    CORVO_VECTOR_INLINE Quad bitAndNot (Quad a, Quad b) noexcept
    {
        return { _mm256_andnot_pd (a.v, b.v) };
    }
    /** As SSE2's min and max: `b` where either is NaN. */
    CORVO_VECTOR_INLINE Quad minimum (Quad a, Quad b) noexcept
    {
        return { _mm256_min_pd (a.v, b.v) };
    }
    CORVO_VECTOR_INLINE Quad maximum (Quad a, Quad b) noexcept
    {
        return { _mm256_max_pd (a.v, b.v) };
    }
    CORVO_VECTOR_INLINE Quad keepWhere (Quad mask, Quad a) noexcept
    {
        return bitAnd (mask, a);
    }
    CORVO_VECTOR_INLINE Quad select (Quad mask, Quad a, Quad b) noexcept
    {
        return { _mm256_blendv_pd (b.v, a.v, mask.v) };
    }
    CORVO_VECTOR_INLINE Quad absolute (Quad a) noexcept
    {
        return bitAndNot (Quad { _mm256_set1_pd (-0.0) }, a);
    }
    CORVO_VECTOR_INLINE Quad copySign (Quad magnitude, Quad sign) noexcept
    {
        const Quad signBit { _mm256_set1_pd (-0.0) };
        return bitOr (bitAndNot (signBit, magnitude), bitAnd (signBit, sign));
    }
    CORVO_VECTOR_INLINE bool anyLane (Quad mask) noexcept
    {
        return _mm256_movemask_pd (mask.v) != 0;
    }
    CORVO_VECTOR_INLINE Quad exponentField (Quad a) noexcept
    {
        const auto twoTo52 = _mm256_set1_pd (4503599627370496.0);
        const auto field = _mm256_srli_epi64 (_mm256_castpd_si256 (a.v), 52);
        return { _mm256_sub_pd (_mm256_or_pd (_mm256_castsi256_pd (field), twoTo52), twoTo52) };
    }
    CORVO_VECTOR_INLINE Quad mantissaOf (Quad a) noexcept
    {
        const auto mantissaBits = _mm256_castsi256_pd (_mm256_set1_epi64x (0x000fffffffffffffLL));
        return { _mm256_or_pd (_mm256_and_pd (a.v, mantissaBits), _mm256_set1_pd (1.0)) };
    }
    CORVO_VECTOR_INLINE Quad powerOfTwo (Quad shifted, int bias) noexcept
    {
        const auto biased = _mm256_add_epi64 (_mm256_castpd_si256 (shifted.v), _mm256_set1_epi64x (1023 + bias));
        return { _mm256_castsi256_pd (_mm256_slli_epi64 (biased, 52)) };
    }

    CORVO_VECTOR_INLINE Quad quadOf (Pair first, Pair second) noexcept
    {
        return { _mm256_insertf128_pd (_mm256_castpd128_pd256 (first.v), second.v, 1) };
    }
    CORVO_VECTOR_INLINE Pair firstOf (Quad q) noexcept
    {
        return { _mm256_castpd256_pd128 (q.v) };
    }
    CORVO_VECTOR_INLINE Pair secondOf (Quad q) noexcept
    {
        return { _mm256_extractf128_pd (q.v, 1) };
    }

    /** Four frames in two 256-bit registers: Silk's chain for two pairs of frames side by side, so that
        one pair's long run of dependent operations fills the time the other's waits on its results. */
    using QuadPair = SideBySide<Quad>;
} // namespace

template <>
CORVO_VECTOR_INLINE Quad splat<Quad> (double x) noexcept
{
    return { _mm256_set1_pd (x) };
}

template <>
CORVO_VECTOR_INLINE Quad fastmath::SplatConstant::get<Quad>() const noexcept
{
    return { _mm256_broadcast_sd (lane) };
}

template <>
CORVO_VECTOR_INLINE QuadPair splat<QuadPair> (double x) noexcept
{
    return { splat<Quad> (x), splat<Quad> (x) };
}

template <>
CORVO_VECTOR_INLINE QuadPair fastmath::SplatConstant::get<QuadPair>() const noexcept
{
    return { get<Quad>(), get<Quad>() };
}

namespace
{
    /** The band's section in both lanes and the fade, as SaturationStage's loop keeps them. */
    struct BandLoop
    {
        BandPass& pass;
        Pair b0, b1, b2, a1, a2, s1, s2;
        Quad residue;
        double fade;

        explicit BandLoop (BandPass& p) noexcept
            : pass (p), b0 (pairOf (p.b0)), b1 (pairOf (p.b1)), b2 (pairOf (p.b2)), a1 (pairOf (p.a1)),
              a2 (pairOf (p.a2)), s1 (pairOf (p.s1)), s2 (pairOf (p.s2)), residue (splat<Quad> (p.residue)),
              fade (p.fade)
        {
        }

        /** Transposed direct form II; a non-finite output clears the section. */
        CORVO_VECTOR_INLINE Pair filter (int k) noexcept
        {
            const auto x = pairOf (pass.input + 2 * k);
            const auto y = b0 * x + s1;
            s1 = keepFinite (y, b1 * x - a1 * y + s2);
            s2 = keepFinite (y, b2 * x - a2 * y);
            return keepFinite (y, y);
        }

        /** The fade for the next frame. */
        CORVO_VECTOR_INLINE double nextFade() noexcept
        {
            const auto now = fade;
            if (! pass.settled)
            {
                fade = pass.target + (fade - pass.target) * pass.keep;
                if (pass.target == 0.0 && fade < bandFadeFloor)
                    fade = 0.0;
            }
            return now;
        }

        /** Adds two frames' fade-weighted contributions to the sums at frame k. */
        CORVO_VECTOR_INLINE void add (int k, Quad y, Quad u) noexcept
        {
            const auto first = nextFade();
            const auto second = nextFade();
            const Quad weight { _mm256_set_pd (second, second, first, first) };
            auto* sum = pass.sums + 2 * k;
            const Quad total { _mm256_loadu_pd (sum) };
            _mm256_storeu_pd (sum, (total + weight * (u - residue * y)).v);
        }

        /** The same for the last frame of an odd count. */
        CORVO_VECTOR_INLINE void addOne (int k, Pair y, Pair u) noexcept
        {
            const auto weight = pairSplat (nextFade());
            auto* sum = pass.sums + 2 * k;
            const auto total = pairOf (sum);
            _mm_storeu_pd (sum, (total + weight * (u - firstOf (residue) * y)).v);
        }

        void finish() noexcept
        {
            _mm_storeu_pd (pass.s1, s1.v);
            _mm_storeu_pd (pass.s2, s2.v);
            pass.fade = fade;
        }
    };

    /** A memoryless shape, two frames at a time in one vector. `shapeOne` shapes a last odd frame. */
    template <typename Shape, typename ShapeOne>
    void runMemoryless (BandPass& pass, Shape&& shape, ShapeOne&& shapeOne) noexcept
    {
        BandLoop loop (pass);
        int k = 0;
        for (; k + 1 < pass.frames; k += 2)
        {
            const auto first = loop.filter (k);
            const auto second = loop.filter (k + 1);
            const auto y = quadOf (first, second);
            loop.add (k, y, shape (y));
        }
        if (k < pass.frames)
        {
            const auto y = loop.filter (k);
            loop.addOne (k, y, shapeOne (y));
        }
        loop.finish();
    }

    /** The last odd frame through a two-frame shape: the frame twice. */
    template <typename Shape>
    Pair shapeAlone (Shape&& shape, Pair y) noexcept
    {
        return firstOf (shape (quadOf (y, y)));
    }

    /** Catmull-Rom in 257-entry tables (as tableLookup), four lanes at once, from the tables'
        precomputed segments (ShaperSegment) with gathers: lane l reads the segments whose first double is
        `offsets` (in doubles) past `base`, at `position` (in steps from the table's start, within
        [0, 256]). */
    CORVO_VECTOR_INLINE Quad interpolate (const double* base, __m256i offsets, Quad position) noexcept
    {
        constexpr int lastEntry = shaperTableSize - 1;
        constexpr int segmentDoubles = (int) (sizeof (ShaperSegment) / sizeof (double));
        static_assert (segmentDoubles == 4);
        const auto i = _mm_min_epi32 (_mm256_cvttpd_epi32 (position.v), _mm_set1_epi32 (lastEntry - 1));
        const Quad f = position - Quad { _mm256_cvtepi32_pd (i) };

        // Segment i starts 4 i doubles in.
        const auto first = _mm256_add_epi64 (_mm256_slli_epi64 (_mm256_cvtepi32_epi64 (i), 2), offsets);
        const auto at = [base, first] (int k) { return Quad { _mm256_i64gather_pd (base + k, first, 8) }; };
        return ((at (0) * f + at (1)) * f + at (2)) * f + at (3);
    }

    /** tableShaper for four lanes: one gathered lookup in the table each lane needs (fine below 0.125,
        else coarse), a second in the coarse table only when some lane sits in the blend between 0.09
        and 0.125, and the scalar continuation only for lanes beyond the coarse table. */
    struct GatherTableShape
    {
        const double* fine; ///< the fine table's segments, as doubles
        const double* coarse; ///< the coarse table itself, for the continuation
        __m256i coarseOffset; ///< the coarse table's segments, in doubles past the fine table's

        explicit GatherTableShape (const TableShape& shape) noexcept
            : fine (&shape.tables.fineSegments[0].cubic), coarse (shape.tables.coarse),
              coarseOffset (
                  _mm256_set1_epi64x ((long long) ((reinterpret_cast<std::intptr_t> (shape.tables.coarseSegments) -
                                                    reinterpret_cast<std::intptr_t> (shape.tables.fineSegments)) /
                                                   (std::intptr_t) sizeof (double))))
        {
        }

        CORVO_VECTOR_INLINE Quad operator() (Quad x) const noexcept
        {
            constexpr double fineStep = fineTableRange / 128.0, coarseStep = coarseTableRange / 128.0;
            const auto magnitude = absolute (x);
            const auto insideFine = lessThan (magnitude, splat<Quad> (fineTableRange));
            const auto insideCoarse = lessThan (magnitude, splat<Quad> (coarseTableRange));
            const auto inside = keepWhere (insideCoarse, x); // NaN and beyond: 0, fixed below

            const auto range = select (insideFine, splat<Quad> (fineTableRange), splat<Quad> (coarseTableRange));
            const auto step = select (insideFine, splat<Quad> (fineStep), splat<Quad> (coarseStep));
            const auto offsets = _mm256_andnot_si256 (_mm256_castpd_si256 (insideFine.v), coarseOffset);
            auto result = interpolate (fine, offsets, (inside + range) / step);

            const auto blending =
                bitAnd (insideFine, greaterThan (magnitude, splat<Quad> (shaperDetail::crossoverStart)));
            if (anyLane (blending))
            {
                const auto b = interpolate (fine, coarseOffset,
                                            (inside + splat<Quad> (coarseTableRange)) / splat<Quad> (coarseStep));
                const auto t = (magnitude - splat<Quad> (shaperDetail::crossoverStart)) /
                               splat<Quad> (fineTableRange - shaperDetail::crossoverStart);
                const auto blend = result + (b - result) * t * t * (splat<Quad> (3.0) - splat<Quad> (2.0) * t);
                result = select (blending, blend, result);
            }

            if (_mm256_movemask_pd (insideCoarse.v) != 0xf)
            {
                alignas (32) double lanes[4], continued[4];
                _mm256_store_pd (lanes, x.v);
                for (int l = 0; l < 4; ++l)
                    continued[l] = shaperDetail::continuation (coarse, coarseTableRange, lanes[l]);
                result = select (insideCoarse, result, Quad { _mm256_load_pd (continued) });
            }
            return result;
        }
    };
} // namespace

void avx2Bands::table (BandPass& pass, const TableShape& shape) noexcept
{
    const GatherTableShape two (shape);
    runMemoryless (pass, two, [&two] (Pair y) { return shapeAlone (two, y); });
}

void avx2Bands::clean (BandPass& pass, const CleanShape& shape) noexcept
{
    const auto two = [&shape] (Quad y) { return shape (y); };
    runMemoryless (pass, two, [&two] (Pair y) { return shapeAlone (two, y); });
}

void avx2Bands::glow (BandPass& pass, const GlowShape& shape) noexcept
{
    const auto two = [&shape] (Quad y) { return shape (y); };
    runMemoryless (pass, two, [&two] (Pair y) { return shapeAlone (two, y); });
}

void avx2Bands::silk (BandPass& pass, SilkPass& silk, const SilkCoefficients& c) noexcept
{
    const auto attack = pairSplat (c.attack), release = pairSplat (c.release);
    const auto b0 = pairSplat (c.b0), b1 = pairSplat (c.b1), b2 = pairSplat (c.b2);
    const auto a1 = pairSplat (c.a1), a2 = pairSplat (c.a2);
    const auto dcGain = pairSplat (c.dcGain), dcPole = pairSplat (c.dcPole);
    auto envelope = pairOf (silk.envelope), s1 = pairOf (silk.s1), s2 = pairOf (silk.s2);
    auto previousLowpass = pairOf (silk.previousLowpass), previousOutput = pairOf (silk.previousOutput);

    // The envelope and the lowpass per frame (short recursions); the compressor and limiter between
    // them for two frames at once.
    const auto follow = [&] (Pair y)
    {
        const Pair level { _mm_andnot_pd (_mm_set1_pd (-0.0), y.v) };
        const Pair rising { _mm_cmpgt_pd (level.v, envelope.v) };
        envelope = envelope + (level - envelope) * Pair { _mm_blendv_pd (release.v, attack.v, rising.v) };
        return envelope;
    };
    const auto darken = [&] (Pair limited)
    {
        const auto lowpassed = b0 * limited + s1;
        s1 = b1 * limited - a1 * lowpassed + s2;
        s2 = b2 * limited - a2 * lowpassed;
        previousOutput = (lowpassed - previousLowpass) * dcGain + dcPole * previousOutput;
        previousLowpass = lowpassed;
        return previousOutput;
    };

    BandLoop loop (pass);
    int k = 0;
    // Four frames at a time: the envelope, filter and lowpass recursions per frame, the compressor and
    // limiter for two pairs of frames side by side.
    for (; k + 3 < pass.frames; k += 4)
    {
        const Pair y[4] = { loop.filter (k), loop.filter (k + 1), loop.filter (k + 2), loop.filter (k + 3) };
        const Pair level[4] = { follow (y[0]), follow (y[1]), follow (y[2]), follow (y[3]) };
        const QuadPair frames { quadOf (y[0], y[1]), quadOf (y[2], y[3]) };
        const auto limited =
            SilkLanes::limit (QuadPair { quadOf (level[0], level[1]), quadOf (level[2], level[3]) }, frames, c);
        const auto u0 = darken (firstOf (limited.first));
        const auto u1 = darken (secondOf (limited.first));
        const auto u2 = darken (firstOf (limited.second));
        const auto u3 = darken (secondOf (limited.second));
        loop.add (k, frames.first, quadOf (u0, u1));
        loop.add (k + 2, frames.second, quadOf (u2, u3));
    }
    for (; k + 1 < pass.frames; k += 2)
    {
        const auto first = loop.filter (k);
        const auto second = loop.filter (k + 1);
        const auto firstLevel = follow (first);
        const auto secondLevel = follow (second);
        const auto y = quadOf (first, second);
        const auto limited = SilkLanes::limit (quadOf (firstLevel, secondLevel), y, c);
        const auto u0 = darken (firstOf (limited));
        const auto u1 = darken (secondOf (limited));
        loop.add (k, y, quadOf (u0, u1));
    }
    if (k < pass.frames)
    {
        const auto y = loop.filter (k);
        const auto level = follow (y);
        const auto limited = firstOf (SilkLanes::limit (quadOf (level, level), quadOf (y, y), c));
        loop.addOne (k, y, darken (limited));
    }
    loop.finish();

    _mm_storeu_pd (silk.envelope, envelope.v);
    _mm_storeu_pd (silk.s1, s1.v);
    _mm_storeu_pd (silk.s2, s2.v);
    _mm_storeu_pd (silk.previousLowpass, previousLowpass.v);
    _mm_storeu_pd (silk.previousOutput, previousOutput.v);
}

} // namespace corvo
