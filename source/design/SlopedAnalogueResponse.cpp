#include "SlopedAnalogueResponse.h"

#include "BandTypes.h"
#include "CutDesign.h"

#include <algorithm>
#include <cmath>

namespace corvo::design
{

namespace
{
    using Complex = std::complex<double>;

    constexpr double pi = 3.14159265358979323846;
    constexpr double sqrt2 = 1.4142135623730951;
    constexpr double secondOrderShelfQExponent = 0.47;
    constexpr double higherOrderShelfQExponent = 0.46875;

    /** 1 / (2 sin ((2i + 1) pi / (2n))): the Butterworth quality of pair i of order n. */
    double butterworthPairQuality (int n, int i)
    {
        return 1.0 / (2.0 * std::sin ((2 * i + 1) * pi / (2.0 * n)));
    }

    Complex cutResponse (bool lowCut, double x, double q, int n)
    {
        const Complex jx (0.0, x);
        Complex h = 1.0;

        if (n % 2 == 1)
            h *= lowCut ? jx / (1.0 + jx) : 1.0 / (1.0 + jx);

        for (int i = 0; i < n / 2; ++i)
        {
            const double qi = i == 0 ? q : 1.0;
            const double Qi = std::min (qi * butterworthPairQuality (n, i), detail::maxCutPairQuality);
            const Complex den = 1.0 - x * x + jx / Qi;
            h *= lowCut ? -x * x / den : 1.0 / den;
        }

        return h;
    }

    Complex shelfResponse (bool highShelf, double x, double gainDb, double q, int n)
    {
        const double G = std::pow (10.0, gainDb / 20.0);
        const double a = std::pow (G, 1.0 / (2.0 * n));
        const double b = std::pow (G, -1.0 / (2.0 * n));
        const Complex jx (0.0, x);

        // Built as the low shelf; the high shelf inverts every factor and is lifted by G.
        Complex low = 1.0;
        if (n % 2 == 1)
            low *= (a + jx) / (b + jx);

        const double c = std::pow (q, n == 2 ? secondOrderShelfQExponent : higherOrderShelfQExponent);
        for (int i = 0; i < n / 2; ++i)
        {
            const double Wi = butterworthPairQuality (n, i) * (i == 0 ? c : 1.0);
            low *= (a * a - x * x + jx * (a / Wi)) / (b * b - x * x + jx * (b / Wi));
        }

        return highShelf ? G / low : low;
    }
} // namespace

Complex slopedAnalogueResponse (int type, double bandFrequency, double gainDb, double q, int slopeIndex, double evalHz)
{
    const double x = evalHz / bandFrequency;

    switch (type)
    {
        case BandType::bell:
        {
            const double qb = q / sqrt2;
            const double rootG = std::sqrt (std::pow (10.0, gainDb / 20.0));
            const Complex jx (0.0, x);
            return (1.0 - x * x + jx * rootG / qb) / (1.0 - x * x + jx / (rootG * qb));
        }
        case BandType::lowCut:
        case BandType::highCut:
            return cutResponse (type == BandType::lowCut, x, q, cutSlopeOrder (slopeIndex));
        case BandType::lowShelf:
        case BandType::highShelf:
            return shelfResponse (type == BandType::highShelf, x, gainDb, q, cutSlopeOrder (slopeIndex));
        default:
            return 1.0;
    }
}

} // namespace corvo::design
