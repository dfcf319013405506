/*
 * Pins the mapping from slope index to cut and bell order, including how out-of-range indices
 * clamp, and the shape class of every band type code.
 */
#include "BandTypes.h"

#include <gtest/gtest.h>

namespace corvo::design
{
namespace
{
    TEST (SlopeOrders, FollowTheSlopeListAndClampOutOfRangeIndices)
    {
        struct Case
        {
            int index, cut, bell;
        };
        // Indices below 0 behave as 0 and above 9 as 9. Index 3 is the one case where the cut
        // order (1) differs from the bell order (2).
        const Case cases[] = {
            { 0, 2, 2 },   { 1, 4, 4 },   { 2, 8, 8 },   { 3, 1, 2 },  { 4, 3, 3 },   { 5, 5, 5 },    { 6, 6, 6 },
            { 7, 12, 12 }, { 8, 16, 16 }, { 9, 16, 16 }, { -1, 2, 2 }, { -50, 2, 2 }, { 10, 16, 16 }, { 99, 16, 16 },
        };

        for (const auto& c : cases)
        {
            EXPECT_EQ (cutSlopeOrder (c.index), c.cut) << c.index;
            EXPECT_EQ (bellSlopeOrder (c.index), c.bell) << c.index;
        }
    }

    TEST (BandShapeClass, GroupsBellsLowShelvesAndHighShelves)
    {
        // Classes 0, 1 and 2 group bells, low shelves and high shelves. -1 marks every other type
        // and any code outside 0 to 20.
        const int expected[BandType::count] = { 0, 1, 2, -1, -1, -1, -1, 0, 0, -1, 1, 0, 2, 0, 1, 2, -1, 1, 0, -1, -1 };

        for (int type = 0; type < BandType::count; ++type)
            EXPECT_EQ (bandShapeClass (type), expected[type]) << type;

        EXPECT_EQ (bandShapeClass (-1), -1);
        EXPECT_EQ (bandShapeClass (21), -1);
    }
} // namespace
} // namespace corvo::design
