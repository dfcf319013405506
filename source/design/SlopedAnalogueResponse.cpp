/*
 * Gives the complex analogue response of one bell, cut or shelf band. The SlopedAnalogueShape
 * constructor does all frequency-independent work once (gain roots, order, pair qualities). The at
 * method then only multiplies out numerator and denominator in x = evalHz / bandFrequency and
 * divides once. A default shape, or any unlisted type, returns 1.
 */
#include "SlopedAnalogueResponse.h"
#include "MathConstants.h"

#include "BandTypes.h"
#include "ComplexDivide.h"
#include "CutDesign.h"

#include <algorithm>
#include <cmath>

namespace corvo::design
{

namespace
{
    using Complex = std::complex<double>;

    constexpr double sqrt2 = 1.4142135623730951;
    constexpr double secondOrderShelfQExponent = 0.47;
    constexpr double higherOrderShelfQExponent = 0.46875;

    /** 1 / (2 sin ((2i + 1) pi / (2n))): the Butterworth quality of pair i of order n. */
    double butterworthPairQuality (int n, int i)
    {
        // For n = 4 the two pairs get 1.3066 and 0.5412.
        return 1.0 / (2.0 * std::sin ((2 * i + 1) * pi / (2.0 * n)));
    }
} // namespace

SlopedAnalogueShape::SlopedAnalogueShape (int bandType, double frequency, double gainDb, double q, int slopeIndex)
    : type (bandType), bandFrequency (frequency)
{
    switch (type)
    {
        case BandType::bell:
        {
            // upper / lower is G and their product is 1 / qb^2, so the response is exactly G at x
            // = 1: +6 dB at q = sqrt 2 gives 1.4125 and 0.708.
            const double qb = q / sqrt2;
            const double rootG = std::sqrt (std::pow (10.0, gainDb / 20.0));
            upper = rootG / qb;
            lower = 1.0 / (rootG * qb);
            break;
        }
        case BandType::lowCut:
        case BandType::highCut:
        {
            order = cutSlopeOrder (slopeIndex);
            for (int i = 0; i < order / 2; ++i)
            {
                const double qi = i == 0 ? q : 1.0;
                // Only the first pair is scaled by q. pairQuality holds 8 entries, so the order
                // must stay at most 16.
                pairQuality[(size_t) i] = std::min (qi * butterworthPairQuality (order, i), detail::maxCutPairQuality);
            }
            break;
        }
        case BandType::lowShelf:
        case BandType::highShelf:
        {
            order = cutSlopeOrder (slopeIndex);
            gain = std::pow (10.0, gainDb / 20.0);
            // a^N / b^N = G, so the low-shelf product is G at x = 0 and 1 at high x: N = 2 at +12
            // dB gives a = 1.41 and b = 0.71.
            upper = std::pow (gain, 1.0 / (2.0 * order));
            lower = std::pow (gain, -1.0 / (2.0 * order));
            const double c = std::pow (q, order == 2 ? secondOrderShelfQExponent : higherOrderShelfQExponent);
            for (int i = 0; i < order / 2; ++i)
                pairQuality[(size_t) i] = butterworthPairQuality (order, i) * (i == 0 ? c : 1.0);
            break;
        }
        default:
            break;
    }
}

Complex SlopedAnalogueShape::at (double evalHz) const
{
    const double x = evalHz / bandFrequency;
    const Complex jx (0.0, x);

    switch (type)
    {
        case BandType::bell:
            return divide (Complex (1.0 - x * x, x * upper), Complex (1.0 - x * x, x * lower));

        case BandType::lowCut:
        case BandType::highCut:
        {
            // Order-N Butterworth: an optional first-order factor, then second-order pairs.
            const bool lowCut = type == BandType::lowCut;
            Complex num = 1.0, den = 1.0;
            // Order 5 is this factor and two pairs; the low cut's jx / (1 + jx) tends to 1 above
            // the cutoff.
            if (order % 2 == 1)
            {
                num = lowCut ? jx : 1.0;
                den = 1.0 + jx;
            }
            for (int i = 0; i < order / 2; ++i)
            {
                // -x^2 is (jx)^2, the high-pass numerator of each pair.
                if (lowCut)
                    num *= -x * x;
                den *= Complex (1.0 - x * x, x / pairQuality[(size_t) i]);
            }
            return divide (num, den);
        }

        case BandType::lowShelf:
        case BandType::highShelf:
        {
            // Built as the low shelf; the high shelf inverts every factor and is lifted by G.
            const double a = upper, b = lower;
            Complex num = 1.0, den = 1.0;
            if (order % 2 == 1)
            {
                num = a + jx;
                den = b + jx;
            }
            for (int i = 0; i < order / 2; ++i)
            {
                const double Wi = pairQuality[(size_t) i];
                num *= Complex (a * a - x * x, x * (a / Wi));
                den *= Complex (b * b - x * x, x * (b / Wi));
            }
            // The high shelf's gain den / num is G times 1/G = 1 at x = 0 and G at high x.
            return type == BandType::highShelf ? divide (gain * den, num) : divide (num, den);
        }

        default:
            return 1.0;
    }
}

Complex slopedAnalogueResponse (int type, double bandFrequency, double gainDb, double q, int slopeIndex, double evalHz)
{
    return SlopedAnalogueShape (type, bandFrequency, gainDb, q, slopeIndex).at (evalHz);
}

} // namespace corvo::design
