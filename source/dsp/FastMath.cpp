#include "dsp/FastMath.h"

#include <limits>

namespace corvo::fastmath
{

namespace
{
    constexpr SplatConstant splat (double x) noexcept
    {
        return { { x, x } };
    }
} // namespace

const Constants constants {
    splat (1.4426950408889634),
    splat (0.6931471805598903),
    splat (5.497923018708371e-14),
    splat (6755399441055744.0),
    splat (709.79),
    splat (-708.0),
    { splat (2.0), splat (2.0), splat (1.0), splat (2.0 / 6.0), splat (2.0 / 24.0), splat (2.0 / 120.0),
      splat (2.0 / 720.0), splat (2.0 / 5040.0), splat (2.0 / 40320.0), splat (2.0 / 362880.0), splat (2.0 / 3628800.0),
      splat (2.0 / 39916800.0), splat (2.0 / 479001600.0) },
    splat (1.4142135623730951),
    splat (std::numeric_limits<double>::min()),
    splat (4503599627370496.0),
    splat (1023.0),
    splat (52.0),
    { splat (1.0 / 3.0), splat (1.0 / 5.0), splat (1.0 / 7.0), splat (1.0 / 9.0), splat (1.0 / 11.0),
      splat (1.0 / 13.0), splat (1.0 / 15.0), splat (1.0 / 17.0), splat (1.0 / 19.0), splat (1.0 / 21.0) },
    splat (0.0),
    splat (0.5),
    splat (1.0),
    splat (2.0),
    splat (-2.0),
    splat (std::numeric_limits<double>::infinity()),
    splat (-std::numeric_limits<double>::infinity()),
    splat (std::numeric_limits<double>::quiet_NaN()),
};

} // namespace corvo::fastmath
