#pragma once

#include <array>
#include <complex>

/** Lowpass-shelf prototypes for the steep bells: s-plane zeros and poles whose response runs from the
    bell's gain at 0 to 0 dB far away. The band-pass mapping turns each into a bell. */
namespace corvo::design::detail
{

/** The most prototype roots a bell uses (the 96 dB/oct bell). */
constexpr int maxBellPrototypeRoots = 8;

struct BellPrototype
{
    int count = 0;
    std::array<std::complex<double>, maxBellPrototypeRoots> zeros {};
    std::array<std::complex<double>, maxBellPrototypeRoots> poles {};
};

/** The prototype of a bell of order bellSlopeOrder N > 2: Butterworth roots at radii G^(1/2n) (zeros)
    and G^(-1/2n) (poles) with n = N/2 for even N, the fitted third-order prototypes for N = 3 and 5. */
BellPrototype bellPrototype (int order, double gainDb);

/** The fitted third-order prototypes (18 dB/oct when `thirtyDbPerOctave` is false, 30 dB/oct otherwise):
    four parameters per gain, interpolated geometrically between tabulated gains. */
BellPrototype fittedThirdOrderPrototype (bool thirtyDbPerOctave, double gainDb);

/** The Butterworth-shaped prototype with n roots. */
BellPrototype butterworthBellPrototype (int n, double gainDb);

} // namespace corvo::design::detail
