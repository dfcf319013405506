#include "PassiveLookup.h"

#include "PassiveTables.h"

#include <algorithm>
#include <cmath>

namespace corvo::design
{
namespace
{
    /** Bandwidth read when the knob value is not a number: the knob's default. */
    constexpr double defaultBandwidth = 5.0;

    /** Boost knob positions of the bandwidth tables' rows: 2.5, 5, 7.5 and 10. */
    constexpr double firstKnobPoint = 2.5;
    constexpr double knobPointStep = 2.5;

    /** Knob rows per unit of knob travel in the 21-row tables. */
    constexpr double rowsPerKnobUnit = 2.0;

    double knobOrZero (double knob)
    {
        return std::isnan (knob) ? 0.0 : std::clamp (knob, 0.0, plKnobMax);
    }

    double lerp (double a, double b, double t)
    {
        return a + (b - a) * t;
    }

    /** The lower of the two grid points around `position` (0 .. lastIndex + 1), never past lastIndex. */
    int lowerIndex (double position, int lastIndex)
    {
        return std::min (static_cast<int> (std::floor (position)), lastIndex);
    }
} // namespace

double plCol (const double* table, int columns, int column, double knob)
{
    const auto p = rowsPerKnobUnit * knobOrZero (knob);
    const auto r = lowerIndex (p, PL_KNOB_ROWS - 2);
    const auto c = std::clamp (column, 0, columns - 1);
    return lerp (table[r * columns + c], table[(r + 1) * columns + c], p - r);
}

double plBilinear11 (const double* table, double x, double y)
{
    x = knobOrZero (x);
    y = knobOrZero (y);
    const auto i = lowerIndex (x, PL_GRID - 2);
    const auto j = lowerIndex (y, PL_GRID - 2);
    const auto entry = [table] (int row, int column) { return table[row * PL_GRID + column]; };
    const auto lower = lerp (entry (i, j), entry (i, j + 1), y - j);
    const auto upper = lerp (entry (i + 1, j), entry (i + 1, j + 1), y - j);
    return lerp (lower, upper, x - i);
}

double plHighCorr (const double* table, int highChoice, double highBoost, double bandwidth)
{
    const auto lastPoint = firstKnobPoint + knobPointStep * (PL_HC_POINTS - 1);
    const auto boost = std::isnan (highBoost) ? firstKnobPoint : std::clamp (highBoost, firstKnobPoint, lastPoint);
    const auto bw = std::isnan (bandwidth) ? defaultBandwidth : std::clamp (bandwidth, 0.0, plKnobMax);
    const auto h = std::clamp (highChoice, 0, PL_HIGH_CHOICES - 1);

    const auto j = lowerIndex (bw, PL_GRID - 2);
    const auto alongBandwidth = [&] (int point)
    {
        const auto* row = table + (h * PL_HC_POINTS + point) * PL_GRID;
        return lerp (row[j], row[j + 1], bw - j);
    };

    const auto position = (boost - firstKnobPoint) / knobPointStep;
    const auto k = lowerIndex (position, PL_HC_POINTS - 2);
    return lerp (alongBandwidth (k), alongBandwidth (k + 1), position - k);
}

} // namespace corvo::design
