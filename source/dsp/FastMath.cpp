/*
 * Defines the single Constants object that fastmath's exp, log and tanh read, with each value
 * copied into both lanes of an aligned SplatConstant.
 */
#include "dsp/FastMath.h"

#include <limits>

namespace corvo::fastmath
{

namespace
{
    // constexpr lets every member of constants be built from literals at initialisation.
    constexpr SplatConstant splat (double x) noexcept
    {
        return { { x, x } };
    }
} // namespace

// Aggregate initialisation is positional, so the entries must follow the field order of Constants.
// The four braced lists give exactly 12, 10, 7 and 5 values, the lengths of expSeries,
// expSeriesReduced, atanhSeries and atanhSeriesReduced.
const Constants constants {
    splat (1.4426950408889634),
    splat (0.6931471805598903),
    splat (5.497923018708371e-14),
    splat (6755399441055744.0),
    splat (709.79),
    splat (-708.0),
    { splat (2.0), splat (2.0), splat (1.0000000000000038), splat (0.3333333333333336), splat (0.0833333333329762),
      splat (0.016666666666639202), splat (0.002777777790462955), splat (0.00039682539780094226),
      splat (4.960297096465699e-05), splat (5.511448183715794e-06), splat (5.526527927808206e-07),
      splat (5.0220075211927554e-08) },
    { splat (2.000000000000027), splat (2.0000000000000027), splat (0.9999999999887718), splat (0.33333333333231296),
      splat (0.08333333408110381), splat (0.016666666734623206), splat (0.0027777603499313085),
      splat (0.0003968238129508848), splat (4.976891950350223e-05), splat (5.526528135086047e-06) },
    splat (1.4142135623730951),
    splat (std::numeric_limits<double>::min()),
    splat (4503599627370496.0),
    splat (1023.0),
    splat (52.0),
    { splat (0.3333333333333335), splat (0.19999999999949752), splat (0.14285714312987743), splat (0.1111110556739754),
      splat (0.09091444562630861), splat (0.07665860800278021), splat (0.07308224842521703) },
    { splat (0.3333333333368754), splat (0.19999999398668794), splat (0.14285877267957245), splat (0.11095700415154251),
      splat (0.09681326857101004) },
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
