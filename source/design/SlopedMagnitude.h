#pragma once

namespace corvo::design
{

/** The magnitude targets with slopes, for the FIR worker's magnitude-only modes: a zero-phase kernel
    applies its target once, so each shape is written as the square of a half-order analogue shape whose
    phase would be discarded anyway. Frequencies use the bilinear-warped ratio
    l = tan (pi evalHz / fs) / tan (pi frequency / fs).

    - Bell (type 0): a bell of gain g whose quality follows the band's q through the warped bandwidth;
      halfOrder h above 1 shares the gain between a second-order bell and a bell of order h - 1.
    - Low/High Cut (types 3, 4): Butterworth of order h, or a second-order pair of quality q times a
      Butterworth of order h - 2.
    - Low/High Shelf (types 1, 2): the second-order shelf of gain g/2, squared.
    - Any other type: 1.

    Callers pass halfOrder = cutSlopeOrder / 2 for cuts, bellSlopeOrder / 2 for bells and 1 for shelves.
*/
double slopedBandMagnitude (int type, double evalHz, double frequency, double gainDb, double q, double sampleRate,
                            double halfOrder);

/** tan (pi evalHz / fs): the bilinear-warped angle that slopedBandMagnitude compares with its band's.
    One value serves every band evaluated at that frequency. */
double warpedAngle (double evalHz, double sampleRate);

/** bellMagnitude with its gain factor worked out once, for evaluating one bell at many ratios. */
struct BellMagnitude
{
    BellMagnitude() = default;
    BellMagnitude (double gainDb, double q);
    double at (double x) const;

    double gainFactor = 1.0; ///< D = 10^(gd/20)
    double quality = 1.0;
};

/** higherOrderBellMagnitude with its gain factor worked out once. */
struct HigherOrderBellMagnitude
{
    HigherOrderBellMagnitude() = default;
    HigherOrderBellMagnitude (double gainDb, double q, double order);
    double at (double x) const;

    double gainFactor = 1.0; ///< D = 10^(gd/20)
    double quality = 1.0;
    double order = 1.0;
};

/** shelfMagnitude with its gain factor worked out once. */
struct ShelfMagnitude
{
    ShelfMagnitude() = default;
    ShelfMagnitude (double gainDb, double q);
    double at (double x) const;

    double rootFactor = 1.0; ///< d = 10^(gd/80)
    double quality = 1.0;
};

/** One band of slopedBandMagnitude with everything that does not depend on the evaluation frequency
    (the band's warped angle, gain factors and effective qualities) worked out at construction, for
    callers that evaluate a band at many frequencies: the FIR designer samples every band at tens of
    thousands of bins per design. `at` gives what slopedBandMagnitude gives. */
class SlopedMagnitudeShape
{
public:
    SlopedMagnitudeShape() = default;
    SlopedMagnitudeShape (int type, double frequency, double gainDb, double q, double sampleRate, double halfOrder);

    /** The magnitude at the frequency whose warpedAngle (evalHz, sampleRate) is given. */
    double at (double warpedEvalAngle) const;

private:
    int type = -1;
    double bandAngle = 1.0;
    double quality = 1.0;
    double halfOrder = 1.0;
    double lift = 1.0; ///< low shelf: 10^(g/40) ahead of the shelf it inverts
    BellMagnitude bell;
    HigherOrderBellMagnitude bellRest;
    ShelfMagnitude shelf;
};

/** Bell magnitude Bm (x, gd, qq) = sqrt (((1 - x^2)^2 + x^2 D / qq^2) / ((1 - x^2)^2 + x^2 / (D qq^2)))
    with D = 10^(gd/20): D at x = 1, 1 far away. */
double bellMagnitude (double x, double gainDb, double q);

/** Bell of order k in the band-pass variable y = |x - 1/x| qq: 10^(gd/20) at the centre, 1 far away;
    for k = 1 it is bellMagnitude. */
double higherOrderBellMagnitude (double x, double gainDb, double q, double order);

/** Shelf magnitude S (x, gd) = sqrt (((1 - d^2 x^2)^2 + (d x / q)^2) / ((1 - x^2 / d^2)^2 + (x / (d q))^2))
    with d = 10^(gd/80): 1 at 0 Hz, 10^(gd/20) at the top. */
double shelfMagnitude (double x, double gainDb, double q);

} // namespace corvo::design
