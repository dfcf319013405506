#include "SlopedMagnitude.h"

#include "BandTypes.h"

#include <algorithm>
#include <cmath>

namespace corvo::design
{

namespace
{
    constexpr double pi = 3.14159265358979323846;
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

    double warpedRatio (double evalHz, double frequency, double sampleRate)
    {
        return std::tan (pi * evalHz / sampleRate) / std::tan (pi * frequency / sampleRate);
    }

    /** 1 / sqrt (1 + l^(-2h)) (highpass) or 1 / sqrt (1 + l^(2h)) (lowpass). */
    double butterworthMagnitude (bool highpass, double l, double h)
    {
        return 1.0 / std::sqrt (1.0 + std::pow (l, highpass ? -2.0 * h : 2.0 * h));
    }

    double bellTarget (double l, double frequency, double g, double q, double sampleRate, double h)
    {
        const double w0 = 2.0 * pi * frequency / sampleRate;
        double qw = q / std::max (w0, angleFloor);
        qw = std::max (qw - qCorrectionScale / std::max (qw - qCorrectionPole, angleFloor), minCorrectedQ);

        const auto qeff = [&] (double gd)
        { return std::pow (10.0, (qGainReferenceDb - std::abs (gd)) / qGainDbPerDecade) * std::sin (w0) * qw; };

        if (h == 1.0)
        {
            const double b = bellMagnitude (l, g / 2.0, qeff (g));
            return b * b;
        }

        const double r = g / h;
        const double b = bellMagnitude (l, r / 2.0, qeff (r));
        const double rest = higherOrderBellMagnitude (l, (g - r) / 2.0, bellSplitQ, h - 1.0);
        return b * b * rest * rest;
    }

    double cutTarget (bool lowCut, double l, double q, double h)
    {
        if (h < 2.0)
        {
            const double b = butterworthMagnitude (lowCut, l, h);
            return b * b;
        }

        const double l2 = l * l;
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

double bellMagnitude (double x, double gainDb, double q)
{
    const double D = std::pow (10.0, gainDb / 20.0);
    const double a = (1.0 - x * x) * (1.0 - x * x);
    const double x2q = x * x / (q * q);
    return std::sqrt ((a + x2q * D) / std::max (a + x2q / D, denominatorFloor));
}

double higherOrderBellMagnitude (double x, double gainDb, double q, double order)
{
    if (order == 1.0)
        return bellMagnitude (x, gainDb, q);

    const double xf = std::max (x, denominatorFloor);
    const double y = std::abs (xf - 1.0 / xf) * q;
    const double D = std::pow (10.0, gainDb / 20.0);

    double num = 0.0;
    double den = 0.0;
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

double shelfMagnitude (double x, double gainDb, double q)
{
    const double d = std::pow (std::pow (10.0, gainDb / 20.0), 0.25);
    const double n1 = 1.0 - d * d * x * x;
    const double n2 = d * x / q;
    const double d1 = 1.0 - x * x / (d * d);
    const double d2 = x / (d * q);
    return std::sqrt ((n1 * n1 + n2 * n2) / std::max (d1 * d1 + d2 * d2, denominatorFloor));
}

double slopedBandMagnitude (int type, double evalHz, double frequency, double gainDb, double q, double sampleRate,
                            double halfOrder)
{
    const double l = warpedRatio (evalHz, frequency, sampleRate);

    switch (type)
    {
        case BandType::bell:
            return bellTarget (l, frequency, gainDb, q, sampleRate, halfOrder);

        case BandType::lowCut:
        case BandType::highCut:
            return cutTarget (type == BandType::lowCut, l, q, halfOrder);

        case BandType::highShelf:
        {
            const double s = shelfMagnitude (l, gainDb / 2.0, q);
            return s * s;
        }

        case BandType::lowShelf:
        {
            const double s = std::pow (10.0, gainDb / 40.0) * shelfMagnitude (l, -gainDb / 2.0, q);
            return s * s;
        }

        default:
            return 1.0;
    }
}

} // namespace corvo::design
