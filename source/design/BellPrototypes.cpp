#include "BellPrototypes.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace corvo::design::detail
{

namespace
{
    /** Range of |gain| the fitted prototypes cover; outside it the nearest row's shape is used. */
    constexpr double minFittedGainDb = 0.1;
    constexpr double maxFittedGainDb = 42.0;

    /** One row of a fitted prototype: |gain| in dB and the parameters (p1, p2, p3, p4). The zeros of a
        boost are {-p3, p4 (-p2 +/- sqrt (p2^2 - 1))}, its poles {d, p1 (-p2 +/- sqrt (p2^2 - 1))} with
        d = -10^(-|g|/20) p3 (p4/p1)^2, so the prototype's level at 0 is exactly |g|. The parameters were
        fitted so the 18 and 30 dB/oct bells keep their slope and their bandwidth at every gain. */
    struct FittedRow
    {
        double key, p1, p2, p3, p4;
    };

    constexpr int fittedRows = 11;

    constexpr std::array<FittedRow, fittedRows> fitted18 { {
        { 0.1, 0.99011253, 0.93580015, 0.98598228, 1.00998621 },
        { 1.0, 0.91461403, 0.9290002, 0.88608567, 1.09335739 },
        { 3.0, 0.81429664, 0.90670221, 0.7880709, 1.22805369 },
        { 6.0, 0.71891784, 0.87969467, 0.73005994, 1.39097954 },
        { 9.0, 0.64614619, 0.85940376, 0.70090891, 1.54763737 },
        { 12.0, 0.58490437, 0.84402557, 0.68260541, 1.7096812 },
        { 18.0, 0.48357994, 0.82425794, 0.6590776, 2.06791043 },
        { 24.0, 0.40155239, 0.81565065, 0.64192522, 2.49033503 },
        { 30.0, 0.33372001, 0.81568639, 0.62627417, 2.99652395 },
        { 36.0, 0.2772186, 0.82280474, 0.61044246, 3.60726155 },
        { 42.0, 0.23006815, 0.83598331, 0.59389957, 4.34653813 },
    } };

    constexpr std::array<FittedRow, fittedRows> fitted30 { {
        { 0.1, 0.99779583, 0.58077244, 1.00134416, 1.00220904 },
        { 1.0, 0.97817493, 0.58080428, 1.01352172, 1.02231203 },
        { 3.0, 0.93592654, 0.58106107, 1.04107861, 1.06845993 },
        { 6.0, 0.87585197, 0.5819221, 1.0835811, 1.14174545 },
        { 9.0, 0.81943433, 0.58333761, 1.12727094, 1.22035404 },
        { 12.0, 0.76637226, 0.58527769, 1.1718703, 1.30484891 },
        { 18.0, 0.66928818, 0.59054558, 1.26248526, 1.49412469 },
        { 24.0, 0.58286286, 0.59721061, 1.35248596, 1.71566945 },
        { 30.0, 0.50581573, 0.60452778, 1.43874778, 1.97700454 },
        { 36.0, 0.43725285, 0.61157586, 1.51867661, 2.28700623 },
        { 42.0, 0.37656524, 0.61740885, 1.59103764, 2.65558235 },
    } };

    double geometric (double lo, double hi, double t)
    {
        return std::exp (std::log (lo) + (std::log (hi) - std::log (lo)) * t);
    }
} // namespace

BellPrototype butterworthBellPrototype (int n, double gainDb)
{
    const double G = std::pow (10.0, gainDb / 20.0);
    const double zeroRadius = std::pow (G, 1.0 / (2.0 * n));
    const double poleRadius = std::pow (G, -1.0 / (2.0 * n));

    BellPrototype p;
    p.count = n;
    for (int i = 0; i < n; ++i)
    {
        const double angle = (2 * i + n + 1) * pi / (2.0 * n);
        // The root on the negative real axis (odd n) is kept exactly real, so its band-pass images are
        // recognised as real roots when they are paired.
        const std::complex<double> unit =
            2 * i + n + 1 == 2 * n ? std::complex<double> (-1.0, 0.0) : std::polar (1.0, angle);
        p.zeros[(size_t) i] = zeroRadius * unit;
        p.poles[(size_t) i] = poleRadius * unit;
    }
    return p;
}

BellPrototype fittedThirdOrderPrototype (bool thirtyDbPerOctave, double gainDb)
{
    const auto& table = thirtyDbPerOctave ? fitted30 : fitted18;
    const double magnitude = std::clamp (std::abs (gainDb), minFittedGainDb, maxFittedGainDb);

    size_t hi = 1;
    while (hi < table.size() - 1 && table[hi].key < magnitude)
        ++hi;

    const auto& a = table[hi - 1];
    const auto& b = table[hi];
    const double t = (magnitude - a.key) / (b.key - a.key);
    const double p1 = geometric (a.p1, b.p1, t);
    const double p2 = geometric (a.p2, b.p2, t);
    const double p3 = geometric (a.p3, b.p3, t);
    const double p4 = geometric (a.p4, b.p4, t);

    const auto r = std::sqrt (std::complex<double> (p2 * p2 - 1.0, 0.0));
    const double d = -std::pow (10.0, -std::abs (gainDb) / 20.0) * p3 * (p4 / p1) * (p4 / p1);

    const std::array<std::complex<double>, 3> boostZeros { -p3, p4 * (r - p2), p4 * (-p2 - r) };
    const std::array<std::complex<double>, 3> boostPoles { d, p1 * (r - p2), p1 * (-p2 - r) };

    // A cut is the boost turned upside down.
    const bool boost = gainDb >= 0.0;
    BellPrototype p;
    p.count = 3;
    for (size_t i = 0; i < 3; ++i)
    {
        p.zeros[i] = boost ? boostZeros[i] : boostPoles[i];
        p.poles[i] = boost ? boostPoles[i] : boostZeros[i];
    }
    return p;
}

BellPrototype bellPrototype (int order, double gainDb)
{
    if (order == 3 || order == 5)
        return fittedThirdOrderPrototype (order == 5, gainDb);

    return butterworthBellPrototype (order / 2, gainDb);
}

} // namespace corvo::design::detail
