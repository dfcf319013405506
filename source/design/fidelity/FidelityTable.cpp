/*
 * Measures how far each digital band design departs from its analogue reference. For every band
 * type, slope and sample rate, measureWorstCase designs the band at each of 128 grid settings (8
 * frequencies, 4 gains, 4 qs). It compares the designed level with the reference level at
 * log-spaced points and keeps the largest dB difference. measureFidelity collects these into rows,
 * and the label functions give the names rows are published under.
 */
#include "FidelityTable.h"

#include "AnalogueResponse.h"
#include "BandDesign.h"
#include "SlopedAnalogueResponse.h"

#include <algorithm>
#include <cmath>

namespace corvo::design::fidelity
{

namespace
{
    // The settings grid: band frequencies across the audio range, moderate and large boosts and cuts,
    // wide to narrow q.
    constexpr std::array<double, 8> gridFrequencies { 30.0, 100.0, 300.0, 1000.0, 3000.0, 6000.0, 10000.0, 15000.0 };
    constexpr std::array<double, 4> gridGains { -18.0, -6.0, 6.0, 18.0 };
    constexpr std::array<double, 4> gridQs { 0.5, 0.7071, 2.0, 6.0 };

    /** Points per octave of the comparison grid from 20 Hz to 20 kHz. */
    constexpr int pointsPerOctave = 24;
    constexpr double lowestEvalHz = 20.0;
    // A later deviation must beat the current worst by more than this to replace it.
    constexpr double tieMarginDb = 1e-9;

    // A zero magnitude gives log10(0) = -infinity, which the max turns into the -60 dB floor.
    double levelDb (std::complex<double> h)
    {
        return std::max (20.0 * std::log10 (std::abs (h)), fidelityFloorDb);
    }

    std::vector<double> evaluationFrequencies()
    {
        std::vector<double> f;
        // This gives ceil(24 * log2(1000)) = ceil(239.18) = 240 steps, so 241 points. The last
        // point would be 20480 Hz and is clamped to 20000 Hz.
        const int points = (int) std::ceil (pointsPerOctave * std::log2 (fidelityTopHz / lowestEvalHz));
        for (int i = 0; i <= points; ++i)
            f.push_back (std::min (lowestEvalHz * std::pow (2.0, (double) i / pointsPerOctave), fidelityTopHz));
        return f;
    }
} // namespace

WorstCase measureWorstCase (int type, int slope, double sampleRate)
{
    // The list is built once, on the first call, and reused for every type, slope and rate.
    static const auto evalFrequencies = evaluationFrequencies();
    // The slope -1 used for types without a slope becomes 0 before it reaches the design and
    // reference calls.
    const int slopeIndex = std::max (slope, 0);

    WorstCase worst;
    for (const double f : gridFrequencies)
        for (const double g : gridGains)
            for (const double q : gridQs)
            {
                SectionCascade cascade;
                const int n = designBand (cascade, f, g, q, type, slopeIndex, sampleRate);

                for (const double e : evalFrequencies)
                {
                    // Types up to highCut are compared with the sloped analogue curve. The others
                    // are compared with analogueBandResponse, which also takes the sample rate.
                    const auto reference = type <= BandType::highCut
                                               ? slopedAnalogueResponse (type, f, g, q, slopeIndex, e)
                                               : analogueBandResponse (sampleRate, type, f, g, q, e);
                    // Both levels are floored first, so differences deep in a stopband count only
                    // down to -60 dB.
                    const double deviation =
                        std::abs (levelDb (cascadeResponse (cascade, n, e, sampleRate)) - levelDb (reference));

                    // Cut and boost often mirror each other exactly; the margin keeps the first of such ties
                    // as the reported case however the last bits fall.
                    if (deviation > worst.deviationDb + tieMarginDb)
                        worst = { deviation, f, g, q, e };
                }
            }

    return worst;
}

std::vector<FidelityRow> measureFidelity()
{
    // Slopes from the gentlest to the steepest, in the order a reader expects.
    constexpr std::array<int, Slope::count> slopesBySteepness { Slope::db6,  Slope::db12,     Slope::db18, Slope::db24,
                                                                Slope::db30, Slope::db36,     Slope::db48, Slope::db72,
                                                                Slope::db96, Slope::brickwall };
    std::vector<FidelityRow> rows;

    for (int type = 0; type < BandType::count; ++type)
    {
        const bool sloped = type <= BandType::highCut;
        // Types without a slope get a single row.
        for (size_t i = 0; i < (sloped ? slopesBySteepness.size() : 1); ++i)
        {
            FidelityRow row;
            row.type = type;
            row.slope = sloped ? slopesBySteepness[i] : -1;
            for (size_t r = 0; r < fidelityRates.size(); ++r)
                row.worst[r] = measureWorstCase (type, row.slope, fidelityRates[r]);
            rows.push_back (row);
        }
    }

    return rows;
}

std::string typeLabel (int type)
{
    static const std::array<const char*, BandType::count> labels {
        "Bell",     "Low Shelf", "High Shelf", "Low Cut",    "High Cut",    "Notch",       "Tilt",
        "Sword",    "Flat Top",  "Allpass",    "Passive Lo", "Passive Hi+", "Passive Hi-", "Punch Bell",
        "Punch LS", "Punch HS",  "Brit HP",    "Brit LS",    "Brit Bell",   "Flat Tilt",   "Band Pass",
    };
    return type >= 0 && type < BandType::count ? labels[(size_t) type] : "?";
}

std::string slopeLabel (int slope)
{
    // The entries follow slope index, not steepness: index 0 is 12 dB/oct and index 3 is 6 dB/oct.
    static const std::array<const char*, Slope::count> labels { "12 dB/oct", "24 dB/oct", "48 dB/oct", "6 dB/oct",
                                                                "18 dB/oct", "30 dB/oct", "36 dB/oct", "72 dB/oct",
                                                                "96 dB/oct", "Brickwall" };
    // The -1 slope of types without one is published as "-".
    return slope >= 0 && slope < Slope::count ? labels[(size_t) slope] : "-";
}

} // namespace corvo::design::fidelity
