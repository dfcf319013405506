#pragma once

namespace corvo::design
{

/** Band type codes, in the order of the band `type` choice list. */
namespace BandType
{
    constexpr int bell = 0;
    constexpr int lowShelf = 1;
    constexpr int highShelf = 2;
    constexpr int lowCut = 3;
    constexpr int highCut = 4;
    constexpr int notch = 5;
    constexpr int tilt = 6;
    constexpr int sword = 7;
    constexpr int flatTop = 8;
    constexpr int allpass = 9;
    constexpr int passiveLo = 10;
    constexpr int passiveHiBoost = 11;
    constexpr int passiveHiCut = 12;
    constexpr int punchBell = 13;
    constexpr int punchLowShelf = 14;
    constexpr int punchHighShelf = 15;
    constexpr int britHighpass = 16;
    constexpr int britLowShelf = 17;
    constexpr int britBell = 18;
    constexpr int flatTilt = 19;
    constexpr int bandPass = 20;

    constexpr int count = 21;
} // namespace BandType

/** Slope codes, in the order of the band `slope` choice list. The slope applies to bells, shelves and
    cuts only. */
namespace Slope
{
    constexpr int db12 = 0;
    constexpr int db24 = 1;
    constexpr int db48 = 2;
    constexpr int db6 = 3;
    constexpr int db18 = 4;
    constexpr int db30 = 5;
    constexpr int db36 = 6;
    constexpr int db72 = 7;
    constexpr int db96 = 8;
    constexpr int brickwall = 9;

    constexpr int count = 10;
} // namespace Slope

/** The filter order a slope code selects for cuts and shelves (6 dB/oct per order; "Brickwall" is the
    16th-order design). Codes below 0 read code 0, codes above 9 read code 9. */
int cutSlopeOrder (int slopeIndex);

/** The prototype order a slope code selects for bells: as for cuts, except that "6 dB/oct" gives the
    ordinary second-order bell. */
int bellSlopeOrder (int slopeIndex);

/** True for a band type whose gain is a level the user sets (bells, shelves, tilts and the composite
    shapes): the global amount scales it, switching it fades, and it may be dynamic. Low Cut, High
    Cut, Notch, Allpass, Brit HP and Band Pass have no gain; codes outside 0 to 20 are not gain types. */
constexpr bool hasGain (int type) noexcept
{
    return type >= 0 && type < BandType::count && type != BandType::lowCut && type != BandType::highCut &&
           type != BandType::notch && type != BandType::allpass && type != BandType::britHighpass &&
           type != BandType::bandPass;
}

/** True for a band type a saturation band can drive: a shape whose boost adds signal. Cuts, notch,
    tilt, allpass, the Brit high-pass and the shapes after Brit Bell (Flat Tilt, Band Pass) drive
    nothing. A negative code (a corrupt stored value) counts as driving, so it is never silently
    dropped before the stage clamps it. */
constexpr bool saturationDrives (int type) noexcept
{
    if (type < 0)
        return true;
    return type <= BandType::britBell && type != BandType::lowCut && type != BandType::highCut &&
           type != BandType::notch && type != BandType::tilt && type != BandType::allpass &&
           type != BandType::britHighpass;
}

/** Groups the band types for the pipeline: 0 bell-like (0, 7, 8, 11, 13, 18), 1 low-shelf-like
    (1, 10, 14, 17), 2 high-shelf-like (2, 12, 15), -1 for every other code. */
int bandShapeClass (int type);

} // namespace corvo::design
