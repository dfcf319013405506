#include "PassiveLookup.h"
#include "PassiveTables.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace corvo::design
{
namespace
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    // Synthetic tables whose entries are linear (bilinear) in their indices, so linear (bilinear)
    // interpolation reproduces the generating formula exactly and each case states its result plainly.

    /** Entry (row r, column c) = 100 r + c: plCol gives 200 knob + column. */
    std::array<double, PL_KNOB_ROWS * 3> knobTable()
    {
        std::array<double, PL_KNOB_ROWS * 3> t {};
        for (int r = 0; r < PL_KNOB_ROWS; ++r)
            for (int c = 0; c < 3; ++c)
                t[(size_t) (r * 3 + c)] = 100.0 * r + c;
        return t;
    }

    /** Entry (i, j) = 100 i + j + i j, bilinear in the two knobs. */
    std::array<double, PL_GRID * PL_GRID> gridTable()
    {
        std::array<double, PL_GRID * PL_GRID> t {};
        for (int i = 0; i < PL_GRID; ++i)
            for (int j = 0; j < PL_GRID; ++j)
                t[(size_t) (i * PL_GRID + j)] = 100.0 * i + j + i * j;
        return t;
    }

    /** Entry (choice h, knob point p, bandwidth step j) = 1000 h + 100 p + j. */
    std::array<double, PL_HIGH_CHOICES * PL_HC_POINTS * PL_GRID> bandwidthTable()
    {
        std::array<double, PL_HIGH_CHOICES * PL_HC_POINTS * PL_GRID> t {};
        for (int h = 0; h < PL_HIGH_CHOICES; ++h)
            for (int p = 0; p < PL_HC_POINTS; ++p)
                for (int j = 0; j < PL_GRID; ++j)
                    t[(size_t) ((h * PL_HC_POINTS + p) * PL_GRID + j)] = 1000.0 * h + 100.0 * p + j;
        return t;
    }

    struct ColCase
    {
        int column;
        double knob;
        double expected;
    };

    TEST (PlCol, InterpolatesRowsAndHoldsKnobsInRange)
    {
        const auto table = knobTable();
        const ColCase cases[] = {
            { 0, 0.0, 0.0 }, // first row
            { 1, 0.25, 51.0 }, // half-way between rows 0 and 1
            { 2, 2.5, 502.0 }, // on row 5
            { 0, 3.3, 660.0 }, // 60 % of the way from row 6 to row 7
            { 1, 9.75, 1951.0 }, // between the last two rows
            { 2, 10.0, 2002.0 }, // the top row, reached through r = 19
            { 0, 10.5, 2000.0 }, // held at 10
            { 1, inf, 2001.0 }, // held at 10
            { 2, -0.5, 2.0 }, // negative reads 0
            { 0, -inf, 0.0 }, // negative reads 0
            { 1, nan, 1.0 }, // not a number reads 0
            { -1, 5.0, 1000.0 }, // columns clamped into the table
            { 7, 5.0, 1002.0 }, // columns clamped into the table
        };
        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ (plCol (table.data(), 3, c.column, c.knob), c.expected)
                << "column " << c.column << ", knob " << c.knob;
    }

    struct GridCase
    {
        double x;
        double y;
        double expected;
    };

    TEST (PlBilinear11, InterpolatesBothKnobsAndHoldsThemInRange)
    {
        const auto table = gridTable();
        const auto formula = [] (double x, double y) { return 100.0 * x + y + x * y; };
        const GridCase cases[] = {
            { 0.0, 0.0, 0.0 },
            { 2.5, 7.25, formula (2.5, 7.25) },
            { 9.5, 10.0, formula (9.5, 10.0) }, // i = 9, j = 9 at the far edges
            { 10.0, 10.0, formula (10.0, 10.0) },
            { 12.0, -3.0, formula (10.0, 0.0) },
            { nan, 4.0, formula (0.0, 4.0) },
            { 6.0, nan, formula (6.0, 0.0) },
        };
        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ (plBilinear11 (table.data(), c.x, c.y), c.expected) << "x " << c.x << ", y " << c.y;
    }

    struct CorrCase
    {
        int highChoice;
        double boost;
        double bandwidth;
        double expected;
    };

    TEST (PlHighCorr, InterpolatesBandwidthThenKnobPoints)
    {
        const auto table = bandwidthTable();
        const CorrCase cases[] = {
            { 0, 2.5, 0.0, 0.0 },
            { 3, 10.0, 10.0, 3310.0 },
            { 2, 6.25, 4.5, 2000.0 + 150.0 + 4.5 }, // half-way between knob points 5 and 7.5
            { 1, 1.0, 3.0, 1003.0 }, // below 2.5 the 2.5 point is read
            { 1, 0.0, 3.0, 1003.0 },
            { 1, nan, 3.0, 1003.0 }, // not a number reads 0, hence 2.5
            { 4, 12.0, 3.0, 4303.0 }, // held at 10
            { 5, 5.0, nan, 5105.0 }, // bandwidth not a number reads 5
            { 5, 5.0, -2.0, 5100.0 },
            { 5, 5.0, 14.0, 5110.0 },
            { 9, 5.0, 0.0, 6100.0 }, // choices clamped into the table
        };
        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ (plHighCorr (table.data(), c.highChoice, c.boost, c.bandwidth), c.expected)
                << "choice " << c.highChoice << ", boost " << c.boost << ", bandwidth " << c.bandwidth;
    }

} // namespace
} // namespace corvo::design
