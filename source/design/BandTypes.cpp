/*
 * Maps slope codes to filter orders through two tables indexed by a clamped code, and sorts band
 * types into bell-like, low-shelf-like and high-shelf-like classes.
 */
#include "BandTypes.h"

#include <algorithm>
#include <array>

namespace corvo::design
{

namespace
{
    // These are indexed by slope code. Code 3 (6 dB/oct) gives order 1 for cuts but 2 for bells,
    // and brickwall repeats the 96 dB/oct order of 16.
    constexpr std::array<int, Slope::count> cutOrders { 2, 4, 8, 1, 3, 5, 6, 12, 16, 16 };
    constexpr std::array<int, Slope::count> bellOrders { 2, 4, 8, 2, 3, 5, 6, 12, 16, 16 };

    size_t slopeEntry (int slopeIndex)
    {
        // Out-of-range codes read the nearest entry: -1 reads entry 0, and 12 reads entry 9.
        return (size_t) std::clamp (slopeIndex, 0, Slope::count - 1);
    }
} // namespace

int cutSlopeOrder (int slopeIndex)
{
    return cutOrders[slopeEntry (slopeIndex)];
}

int bellSlopeOrder (int slopeIndex)
{
    return bellOrders[slopeEntry (slopeIndex)];
}

int bandShapeClass (int type)
{
    switch (type)
    {
        case BandType::bell:
        case BandType::sword:
        case BandType::flatTop:
        case BandType::passiveHiBoost:
        case BandType::punchBell:
        case BandType::britBell:
            return 0;
        case BandType::lowShelf:
        case BandType::passiveLo:
        case BandType::punchLowShelf:
        case BandType::britLowShelf:
            return 1;
        case BandType::highShelf:
        case BandType::passiveHiCut:
        case BandType::punchHighShelf:
            return 2;
        // Cuts, notch, tilt, allpass, Brit HP, flat tilt, band pass and invalid codes.
        default:
            return -1;
    }
}

} // namespace corvo::design
