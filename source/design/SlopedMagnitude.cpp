/*
 * Gives real, squared magnitude targets for bells, cuts and shelves on a ratio of bilinear-warped
 * angles. The SlopedMagnitudeShape constructor warps the band frequency and prepares helper shapes
 * whose gain factors are fixed once. Its at method divides the evaluation's warped angle by the
 * band's and squares the helpers, so bell and shelf helpers are built at half the target's gain in
 * dB.
 */
#include "SlopedMagnitude.h"
#include "MathConstants.h"

#include "BandTypes.h"

#include <algorithm>
#include <cmath>

namespace corvo::design
{

namespace
{
    constexpr double denominatorFloor = 1e-300;
    constexpr double bellSplitQ = 0.7071067811865476;

    // The bell's effective quality: the band's q over the centre angle, corrected by a fitted hyperbola
    // so that the warped-ratio bell keeps the digital bell's bandwidth at every centre frequency.
    constexpr double angleFloor = 1e-12;
    constexpr double qCorrectionScale = 0.05242098;
    constexpr double qCorrectionPole = 0.07150168;
    constexpr double minCorrectedQ = 0.00661159;
    constexpr double qGainReferenceDb = 6.0;
    constexpr double qGainDbPerDecade = 80.0;

    /** 1 / sqrt (1 + l^(-2h)) (highpass) or 1 / sqrt (1 + l^(2h)) (lowpass). */
    double butterworthMagnitude (bool highpass, double l, double h)
    {
        return 1.0 / std::sqrt (1.0 + std::pow (l, highpass ? -2.0 * h : 2.0 * h));
    }

    /** The effective quality of a warped-ratio bell of gain gd at centre angle w0. */
    double bellQuality (double frequency, double gd, double q, double sampleRate)
    {
        const double w0 = 2.0 * pi * frequency / sampleRate;
        double qw = q / std::max (w0, angleFloor);
        // The hyperbola pulls large qw down only slightly (q = 1 at 1 kHz and 48 kHz: 7.639 to
        // 7.632). It drives qw near or below the pole negative, where the floors return
        // minCorrectedQ.
        qw = std::max (qw - qCorrectionScale / std::max (qw - qCorrectionPole, angleFloor), minCorrectedQ);
        // The gain term is 1 at |gd| = 6 and drops tenfold per further 80 dB. sin (w0) qw stays
        // near q at low centre frequencies, giving 0.996 in the case above.
        return std::pow (10.0, (qGainReferenceDb - std::abs (gd)) / qGainDbPerDecade) * std::sin (w0) * qw;
    }

    /** Bm with its gain factor D given. */
    double bellOfFactor (double x, double D, double q)
    {
        const double a = (1.0 - x * x) * (1.0 - x * x);
        const double x2q = x * x / (q * q);
        // At x = 1 the root is of D^2, giving D; far from x = 1 the (1 - x^2)^2 term dominates and
        // the result tends to 1.
        return std::sqrt ((a + x2q * D) / std::max (a + x2q / D, denominatorFloor));
    }

    double cutTarget (bool lowCut, double l, double q, double h)
    {
        // lowCut selects the high-pass form. For h = 1 at l = 1 the target is 1 / (1 + 1) = 0.5.
        if (h < 2.0)
        {
            const double b = butterworthMagnitude (lowCut, l, h);
            return b * b;
        }

        const double l2 = l * l;
        // At l = 1 the pair's magnitude is q, so the target there starts from q^2.
        const double pair =
            (lowCut ? l2 : 1.0) / std::max (std::sqrt ((1.0 - l2) * (1.0 - l2) + l2 / (q * q)), denominatorFloor);
        double target = pair * pair;

        if (h - 2.0 != 0.0)
        {
            const double b = butterworthMagnitude (lowCut, l, h - 2.0);
            target *= b * b;
        }

        return target;
    }
} // namespace

double warpedAngle (double evalHz, double sampleRate)
{
    return std::tan (pi * evalHz / sampleRate);
}

BellMagnitude::BellMagnitude (double gainDb, double q) : gainFactor (std::pow (10.0, gainDb / 20.0)), quality (q) {}

double BellMagnitude::at (double x) const
{
    return bellOfFactor (x, gainFactor, quality);
}

HigherOrderBellMagnitude::HigherOrderBellMagnitude (double gainDb, double q, double k)
    : gainFactor (std::pow (10.0, gainDb / 20.0)), quality (q), order (k)
{
}

double HigherOrderBellMagnitude::at (double x) const
{
    if (order == 1.0)
        return bellOfFactor (x, gainFactor, quality);

    // Flooring x keeps 1/x finite at 0 Hz, where y is huge and the result is 1.
    const double xf = std::max (x, denominatorFloor);
    const double y = std::abs (xf - 1.0 / xf) * quality;
    const double D = gainFactor;

    double num = 0.0;
    double den = 0.0;
    // Both branches equal (u + D) / (u D + 1). Taking y to a negative power above 1 keeps u at
    // most 1, so high orders cannot overflow. The centre gives D and far away gives 1.
    if (y <= 1.0)
    {
        const double u = std::pow (y, 2.0 * order);
        num = u + D;
        den = u * D + 1.0;
    }
    else
    {
        const double u = std::pow (y, -2.0 * order);
        num = u * D + 1.0;
        den = u + D;
    }

    return std::sqrt (std::max (D * num / std::max (den, denominatorFloor), 0.0));
}

ShelfMagnitude::ShelfMagnitude (double gainDb, double q)
    : rootFactor (std::pow (std::pow (10.0, gainDb / 20.0), 0.25)), quality (q)
{
}

double ShelfMagnitude::at (double x) const
{
    const double d = rootFactor;
    const double n1 = 1.0 - d * d * x * x;
    const double n2 = d * x / quality;
    const double d1 = 1.0 - x * x / (d * d);
    const double d2 = x / (d * quality);
    // At x = 1 the numerator's terms are -d^2 and d^2 times the denominator's, so the value is d^2
    // = sqrt G. It is 1 at x = 0 and tends to d^4 = G.
    return std::sqrt ((n1 * n1 + n2 * n2) / std::max (d1 * d1 + d2 * d2, denominatorFloor));
}

double bellMagnitude (double x, double gainDb, double q)
{
    return BellMagnitude (gainDb, q).at (x);
}

double higherOrderBellMagnitude (double x, double gainDb, double q, double order)
{
    return HigherOrderBellMagnitude (gainDb, q, order).at (x);
}

double shelfMagnitude (double x, double gainDb, double q)
{
    return ShelfMagnitude (gainDb, q).at (x);
}

SlopedMagnitudeShape::SlopedMagnitudeShape (int bandType, double frequency, double gainDb, double q, double sampleRate,
                                            double h)
    : type (bandType), bandAngle (warpedAngle (frequency, sampleRate)), quality (q), halfOrder (h)
{
    switch (type)
    {
        case BandType::bell:
        {
            // A bell of order h shares its gain: a second-order bell of g/h and a bell of order h - 1.
            const double r = h == 1.0 ? gainDb : gainDb / h;
            bell = BellMagnitude (r / 2.0, bellQuality (frequency, r, q, sampleRate));
            if (h != 1.0)
                bellRest = HigherOrderBellMagnitude ((gainDb - r) / 2.0, bellSplitQ, h - 1.0);
            break;
        }
        case BandType::highShelf:
            shelf = ShelfMagnitude (gainDb / 2.0, q);
            break;
        case BandType::lowShelf:
            // The helper runs from 1 to 10^(-g/40). Times lift, that is 10^(g/40) at 0 Hz and 1 at
            // the top, squared to G and 1.
            lift = std::pow (10.0, gainDb / 40.0);
            shelf = ShelfMagnitude (-gainDb / 2.0, q);
            break;
        default:
            break;
    }
}

double SlopedMagnitudeShape::at (double warpedEvalAngle) const
{
    const double l = warpedEvalAngle / bandAngle;

    switch (type)
    {
        case BandType::bell:
        {
            const double b = bell.at (l);
            if (halfOrder == 1.0)
                return b * b;
            const double rest = bellRest.at (l);
            return b * b * rest * rest;
        }

        case BandType::lowCut:
        case BandType::highCut:
            return cutTarget (type == BandType::lowCut, l, quality, halfOrder);

        case BandType::highShelf:
        case BandType::lowShelf:
        {
            const double s = lift * shelf.at (l);
            return s * s;
        }

        default:
            return 1.0;
    }
}

double slopedBandMagnitude (int type, double evalHz, double frequency, double gainDb, double q, double sampleRate,
                            double halfOrder)
{
    return SlopedMagnitudeShape (type, frequency, gainDb, q, sampleRate, halfOrder)
        .at (warpedAngle (evalHz, sampleRate));
}

} // namespace corvo::design
