/*
 * Checks the passive lookup tables against fixed values and shape rules. The tables are row-major
 * arrays read as values[row * columns + column], where each row is one knob step. The first test
 * reads anchor entries through plCol and compares them bit for bit. The others walk the raw arrays
 * to check three things: each choice column rises or falls strictly with the knob; the square
 * interaction grids are exactly 1 along their zero edges and move one way along both knobs; and
 * the bandwidth-correction rows start at 1 and fall. It ends with exact plHighCorr values.
 */
#include "PassiveTables.h"
#include "PassiveLookup.h"

#include <gtest/gtest.h>

namespace corvo::design
{
namespace
{
    // One expected table value at a choice column and knob position; table is only a label for the
    // failure message.
    struct Anchor
    {
        const char* table;
        const double* values;
        // Row stride handed to plCol. It must equal the table's choice count: 4, 7 or 3 for the
        // tables listed here.
        int columns;
        int column;
        double knob;
        double expected;
    };

    // The anchor rows the fit is pinned to: knob 0, 5 and 10 of the lowest and the highest choice.
    const Anchor anchors[] = {
        { "PL_LB_G 20 CPS", PL_LB_G, 4, 0, 5.0, 1.466228 },    { "PL_LB_G 20 CPS", PL_LB_G, 4, 0, 10.0, 5.803598 },
        { "PL_LB_G 100 CPS", PL_LB_G, 4, 3, 0.0, 0.0 },        { "PL_LB_G 100 CPS", PL_LB_G, 4, 3, 5.0, 1.461435 },
        { "PL_LB_G 100 CPS", PL_LB_G, 4, 3, 10.0, 5.693064 },  { "PL_LB_F 20 CPS", PL_LB_F, 4, 0, 0.0, 6976.5 },
        { "PL_LB_F 20 CPS", PL_LB_F, 4, 0, 5.0, 48.6584 },     { "PL_LB_F 20 CPS", PL_LB_F, 4, 0, 10.0, 12.365 },
        { "PL_LB_F 100 CPS", PL_LB_F, 4, 3, 0.0, 15911.7 },    { "PL_LB_F 100 CPS", PL_LB_F, 4, 3, 5.0, 354.965 },
        { "PL_LB_F 100 CPS", PL_LB_F, 4, 3, 10.0, 91.5389 },   { "PL_LA_A 20 CPS", PL_LA_A, 4, 0, 5.0, 0.6309382 },
        { "PL_LA_A 20 CPS", PL_LA_A, 4, 0, 10.0, 0.9043917 },  { "PL_LA_A 100 CPS", PL_LA_A, 4, 3, 5.0, 0.6301991 },
        { "PL_LA_A 100 CPS", PL_LA_A, 4, 3, 10.0, 0.9032383 }, { "PL_LA_F 20 CPS", PL_LA_F, 4, 0, 0.0, 5111.0 },
        { "PL_LA_F 20 CPS", PL_LA_F, 4, 0, 5.0, 267.686 },     { "PL_LA_F 20 CPS", PL_LA_F, 4, 0, 10.0, 188.996 },
        { "PL_LA_F 100 CPS", PL_LA_F, 4, 3, 0.0, 20000.0 },    { "PL_LA_F 100 CPS", PL_LA_F, 4, 3, 5.0, 1976.67 },
        { "PL_LA_F 100 CPS", PL_LA_F, 4, 3, 10.0, 1394.56 },   { "PL_HB_G 3 KCS", PL_HB_G, 7, 0, 5.0, 5.183035 },
        { "PL_HB_G 3 KCS", PL_HB_G, 7, 0, 10.0, 19.87609 },    { "PL_HB_G 16 KCS", PL_HB_G, 7, 6, 0.0, 0.0 },
        { "PL_HB_G 16 KCS", PL_HB_G, 7, 6, 5.0, 5.262421 },    { "PL_HB_G 16 KCS", PL_HB_G, 7, 6, 10.0, 20.0695 },
        { "PL_HB_F 3 KCS", PL_HB_F, 7, 0, 0.0, 2948.12 },      { "PL_HB_F 3 KCS", PL_HB_F, 7, 0, 5.0, 2946.73 },
        { "PL_HB_F 3 KCS", PL_HB_F, 7, 0, 10.0, 2948.14 },     { "PL_HB_F 16 KCS", PL_HB_F, 7, 6, 0.0, 15361.4 },
        { "PL_HB_F 16 KCS", PL_HB_F, 7, 6, 5.0, 15413.1 },     { "PL_HB_F 16 KCS", PL_HB_F, 7, 6, 10.0, 15391.2 },
        { "PL_HB_Q 3 KCS", PL_HB_Q, 7, 0, 0.0, 5.0 },          { "PL_HB_Q 3 KCS", PL_HB_Q, 7, 0, 5.0, 0.702543 },
        { "PL_HB_Q 3 KCS", PL_HB_Q, 7, 0, 10.0, 0.8173316 },   { "PL_HB_Q 16 KCS", PL_HB_Q, 7, 6, 0.0, 5.0 },
        { "PL_HB_Q 16 KCS", PL_HB_Q, 7, 6, 5.0, 1.560806 },    { "PL_HB_Q 16 KCS", PL_HB_Q, 7, 6, 10.0, 1.823267 },
        { "PL_AX_A 3 KCS", PL_AX_A, 7, 0, 5.0, -0.0098269 },   { "PL_AX_A 3 KCS", PL_AX_A, 7, 0, 10.0, -0.0437803 },
        { "PL_AX_A 16 KCS", PL_AX_A, 7, 6, 0.0, 0.0 },         { "PL_AX_A 16 KCS", PL_AX_A, 7, 6, 5.0, -0.0829396 },
        { "PL_AX_A 16 KCS", PL_AX_A, 7, 6, 10.0, -0.1377934 }, { "PL_HA_A 5 KCS", PL_HA_A, 3, 0, 5.0, 0.3875368 },
        { "PL_HA_A 5 KCS", PL_HA_A, 3, 0, 10.0, 0.901231 },    { "PL_HA_A 20 KCS", PL_HA_A, 3, 2, 0.0, 0.0 },
        { "PL_HA_A 20 KCS", PL_HA_A, 3, 2, 5.0, 0.3786641 },   { "PL_HA_A 20 KCS", PL_HA_A, 3, 2, 10.0, 0.8533787 },
        { "PL_HA_F 5 KCS", PL_HA_F, 3, 0, 0.0, 3078.35 },      { "PL_HA_F 5 KCS", PL_HA_F, 3, 0, 5.0, 721.515 },
        { "PL_HA_F 5 KCS", PL_HA_F, 3, 0, 10.0, 607.801 },     { "PL_HA_F 20 KCS", PL_HA_F, 3, 2, 0.0, 9474.94 },
        { "PL_HA_F 20 KCS", PL_HA_F, 3, 2, 5.0, 2779.17 },     { "PL_HA_F 20 KCS", PL_HA_F, 3, 2, 10.0, 2367.47 },
    };

    // EXPECT_EQ rather than a tolerance: a change to a stored anchor, or to how plCol reads a row
    // at knob 0, 5 or 10, fails here.
    TEST (PassiveTables, HoldTheirAnchorRowsExactly)
    {
        for (const auto& a : anchors)
            EXPECT_EQ (plCol (a.values, a.columns, a.column, a.knob), a.expected) << a.table << " at knob " << a.knob;
    }

    // A table whose every column must move strictly one way along the knob rows.
    struct KnobTable
    {
        const char* name;
        const double* values;
        int columns;
        int direction; ///< +1 rising with the knob, -1 falling
    };

    TEST (PassiveTables, AreStrictlyMonotonicAlongTheKnobInEveryChoice)
    {
        // Peak centre, divider corner and peak Q are left out: their anchor rows are not monotonic.
        const KnobTable tables[] = {
            { "PL_LB_G", PL_LB_G, PL_LOW_CHOICES, 1 },   { "PL_LB_F", PL_LB_F, PL_LOW_CHOICES, -1 },
            { "PL_LA_A", PL_LA_A, PL_LOW_CHOICES, 1 },   { "PL_LA_F", PL_LA_F, PL_LOW_CHOICES, -1 },
            { "PL_HB_G", PL_HB_G, PL_HIGH_CHOICES, 1 },  { "PL_AX_A", PL_AX_A, PL_HIGH_CHOICES, -1 },
            { "PL_HA_A", PL_HA_A, PL_ATTEN_CHOICES, 1 }, { "PL_HA_F", PL_HA_F, PL_ATTEN_CHOICES, -1 },
        };
        // Multiplying the step by direction lets one EXPECT_GT cover rising and falling tables.
        // For example, PL_LB_F column 0 goes from 6976.5 at knob 0 to 12.365 at knob 10; times -1,
        // each of its steps must come out positive.
        for (const auto& t : tables)
            for (int c = 0; c < t.columns; ++c)
                for (int r = 1; r < PL_KNOB_ROWS; ++r)
                    EXPECT_GT (t.direction * (t.values[r * t.columns + c] - t.values[(r - 1) * t.columns + c]), 0.0)
                        << t.name << " column " << c << " row " << r;
    }

    // A PL_GRID by PL_GRID grid indexed [boost * PL_GRID + atten], paired with the value it must
    // give with both knobs at 10.
    struct InteractionTable
    {
        const char* name;
        const double* values;
        // Also picks the direction the whole grid must move: above 1 means rising along both
        // knobs, otherwise falling.
        double atFullBoostAndAtten;
    };

    TEST (PassiveTables, InteractionIsOneWhereAKnobIsZeroAndMonotonicAlongEachKnob)
    {
        const InteractionTable tables[] = {
            { "PL_IX_BS", PL_IX_BS, 1.059817 },
            { "PL_IX_BF", PL_IX_BF, 0.9706347 },
            { "PL_IX_AS", PL_IX_AS, 1.021678 },
            { "PL_IX_AF", PL_IX_AF, 1.000631 },
        };
        for (const auto& t : tables)
        {
            // plBilinear11 at the (10, 10) corner must return the stored corner value exactly.
            EXPECT_EQ (plBilinear11 (t.values, 10.0, 10.0), t.atFullBoostAndAtten) << t.name;
            // PL_IX_BF's corner is 0.9706347, below 1, so its interior must fall along both knobs.
            const auto direction = t.atFullBoostAndAtten > 1.0 ? 1.0 : -1.0;
            for (int i = 0; i < PL_GRID; ++i)
            {
                // The boost-0 row and the atten-0 column hold exactly 1, so the interaction factor
                // has no effect while either knob is at zero.
                EXPECT_EQ (t.values[i], 1.0) << t.name << " boost 0, atten " << i;
                EXPECT_EQ (t.values[i * PL_GRID], 1.0) << t.name << " atten 0, boost " << i;
            }
            // Starts at 1 because the zero edges are the constant border. Each interior point is
            // compared with its neighbour one step back on each knob.
            for (int i = 1; i < PL_GRID; ++i)
                for (int j = 1; j < PL_GRID; ++j)
                {
                    const auto here = t.values[i * PL_GRID + j];
                    EXPECT_GT (direction * (here - t.values[(i - 1) * PL_GRID + j]), 0.0) << t.name << " " << i << j;
                    EXPECT_GT (direction * (here - t.values[i * PL_GRID + j - 1]), 0.0) << t.name << " " << i << j;
                }
        }
    }

    // Each PL_HC table holds PL_HIGH_CHOICES * PL_HC_POINTS rows of PL_GRID entries.
    TEST (PassiveTables, BandwidthFactorsStartAtOneAndFallWithTheKnob)
    {
        const double* tables[] = { PL_HC_G, PL_HC_Q, PL_HC_F };
        for (const auto* table : tables)
            for (int row = 0; row < PL_HIGH_CHOICES * PL_HC_POINTS; ++row)
            {
                const auto* entries = table + row * PL_GRID;
                // Every row starts at exactly 1.0, and each later entry must be strictly below the
                // one before.
                EXPECT_EQ (entries[0], 1.0) << "row " << row;
                for (int j = 1; j < PL_GRID; ++j)
                    EXPECT_LT (entries[j], entries[j - 1]) << "row " << row << " step " << j;
            }

        // Exact plHighCorr results on PL_HC_G for choice index 0 at knob 10. Bandwidth 0 must
        // return 1.0, the value every row starts with.
        const struct
        {
            double bandwidth;
            double expected;
        } gainAt3kKnob10[] = { { 0.0, 1.0 }, { 5.0, 0.684782 }, { 10.0, 0.547477 } };
        for (const auto& c : gainAt3kKnob10)
            EXPECT_EQ (plHighCorr (PL_HC_G, 0, 10.0, c.bandwidth), c.expected) << "bandwidth " << c.bandwidth;
    }

} // namespace
} // namespace corvo::design
