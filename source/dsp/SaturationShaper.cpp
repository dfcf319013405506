#include "dsp/SaturationShaper.h"

#include "dsp/SaturationTables.h"

#include <algorithm>
#include <cmath>

namespace corvo
{

namespace
{
    // clang-format off
    constexpr std::array<SatModeParams, satDepthCount> modes { {
        //  k     Clean  Glow   bias  Silk input (dB)     Silk scale s
        { 1.0,  0.0,   0.0,   1.0,  9.5670501159651,    1.0 },
        { 2.01, 3.06,  2.32,  2.3,  12.47982542080241,  1.3298429651608132 },
        { 3.03, 3.59,  1.6,   3.7,  13.06079546319058,  1.897675836628205 },
    } };
    // clang-format on

    /** Clean's tanh bends from about 1 / (2.969 k) (-9.5 dBFS at k = 1) on, before the trim. */
    constexpr double cleanTanhScale = 2.969;
    constexpr double cleanBaseTrimDb = 6.49;

    constexpr double glowTanhScale = GlowShape::tanhScale;
    constexpr double glowBaseTrimDb = 6.34;
    constexpr double glowBiasUnit = 0.046;

    /** How fast the tanh continuation beyond a table end levels off. */
    constexpr double continuationRate = 2.0;

    double decibelsToGain (double db) noexcept
    {
        return std::pow (10.0, db / 20.0);
    }
} // namespace

double tanhFromExp (double x) noexcept
{
    const auto e = std::exp (-2.0 * std::abs (x));
    return std::copysign ((1.0 - e) / (1.0 + e), x);
}

const SatModeParams& satModeParams (int depth) noexcept
{
    return modes[(size_t) std::clamp (depth, 0, satDepthCount - 1)];
}

double shaperDetail::continuation (const double* p, double range, double x) noexcept
{
    if (! std::isfinite (x))
        return 0.0;

    // The continuation's slope at the end, rate x (end difference) / (4 step), is the clamped
    // Catmull-Rom's own slope there: half the last difference per step.
    const auto step = range / (double) middleEntry;
    if (x <= -range)
        return p[0] + std::tanh (continuationRate * (x + range)) * (p[1] - p[0]) / (4.0 * step);
    return p[lastEntry] + std::tanh (continuationRate * (x - range)) * (p[lastEntry] - p[lastEntry - 1]) / (4.0 * step);
}

namespace
{
    /** The segments of the eighteen tables, in the order of `sources`. */
    constexpr int tableCount = 6 * shaperTableDepths;

    const double* const sources[tableCount] = {
        warmFineTables[0],   warmFineTables[1],   warmFineTables[2],   warmCoarseTables[0], warmCoarseTables[1],
        warmCoarseTables[2], gritFineTables[0],   gritFineTables[1],   gritFineTables[2],   gritCoarseTables[0],
        gritCoarseTables[1], gritCoarseTables[2], edgeFineTables[0],   edgeFineTables[1],   edgeFineTables[2],
        edgeCoarseTables[0], edgeCoarseTables[1], edgeCoarseTables[2],
    };

    struct AllSegments
    {
        ShaperSegments tables[tableCount];

        AllSegments() noexcept
        {
            using shaperDetail::lastEntry;
            for (int t = 0; t < tableCount; ++t)
                for (int i = 0; i < lastEntry; ++i)
                {
                    // tableLookup's expressions, term for term.
                    const auto* p = sources[t];
                    const auto p0 = p[std::max (i - 1, 0)];
                    const auto p1 = p[i];
                    const auto p2 = p[i + 1];
                    const auto p3 = p[std::min (i + 2, lastEntry)];
                    tables[t][i] = { (3.0 * p1 - p0 - 3.0 * p2 + p3) * 0.5, p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3,
                                     (p2 - p0) * 0.5, p1 };
                }
        }
    };

    /** Built once when the library loads (the tables are constants the compiler lays out), so no audio
        thread ever waits for it. */
    const AllSegments allSegments;

    ShaperTables tablesAt (int fineIndex, const double* fine, const double* coarse) noexcept
    {
        return { fine, coarse, allSegments.tables[fineIndex], allSegments.tables[fineIndex + shaperTableDepths] };
    }
} // namespace

ShaperTables shaperTablesFor (int colour, int depth) noexcept
{
    const auto d = std::clamp (depth, 0, satDepthCount - 1);
    const auto u = (size_t) d;

    switch (colour)
    {
        case SatColour::warm:
            return tablesAt (d, warmFineTables[u], warmCoarseTables[u]);
        case SatColour::grit:
            return tablesAt (2 * shaperTableDepths + d, gritFineTables[u], gritCoarseTables[u]);
        case SatColour::edge:
            return tablesAt (4 * shaperTableDepths + d, edgeFineTables[u], edgeCoarseTables[u]);
        default:
            return {};
    }
}

CleanShape::CleanShape (const SatModeParams& mode) noexcept
    : drive (cleanTanhScale * mode.drive), inverseDrive (1.0 / (cleanTanhScale * mode.drive)),
      trim (decibelsToGain (cleanBaseTrimDb + mode.cleanTrimDb))
{
}

double CleanShape::operator() (double y) const noexcept
{
    return tanhFromExp (drive * y) * inverseDrive * trim;
}

GlowShape::GlowShape (const SatModeParams& mode) noexcept
    : drive (mode.drive), bias (glowBiasUnit * mode.glowBiasFactor), offset (std::tanh (glowTanhScale * bias))
{
    // Dividing by the biased tanh's slope at the operating point (1 - tanh^2) x 2.972 x k makes the
    // small-signal gain exactly the trim.
    scale = decibelsToGain (glowBaseTrimDb + mode.glowTrimDb) / ((1.0 - offset * offset) * glowTanhScale * drive);
}

double GlowShape::operator() (double y) const noexcept
{
    return (tanhFromExp (glowTanhScale * (drive * y + bias)) - offset) * scale;
}

} // namespace corvo
