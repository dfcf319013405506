#pragma once

#include "Biquad.h"

#include <array>
#include <complex>

/** Internals of the bells steeper than 12 dB/oct, open to the tests. A lowpass-shelf prototype
    (BellPrototypes.h) is mapped to a band-pass bell by the bilinear lowpass-to-bandpass transform, its
    z-plane roots paired into real sections and the cascade normalised to 0 dB at 0 Hz. */
namespace corvo::design::detail
{

/** The most z-plane roots of one kind a steep bell has (two per prototype root). */
constexpr int maxBellPlaneRoots = 16;

/** The band the prototype's edges map to: E = tan of half the warped bandwidth, F = cos of the centre
    angle (the geometric centre of the warped edges). */
struct BellBandEdges
{
    double E = 0.0;
    double F = 0.0;
};

/** Edges fb / L and fb L with fb L - fb / L = fb / qb, qb = max (0.7071 q, 0.1), fb = f clamped to
    [1 Hz, 0.49 fs], both edges kept inside (0, 0.499 fs). */
BellBandEdges steepBellEdges (double frequency, double q, double sampleRate);

/** The two z-plane images (F +/- sqrt (F^2 - 1 + (E p)^2)) / (1 - E p) of a prototype root p. */
std::array<std::complex<double>, 2> mapToBandPass (std::complex<double> p, const BellBandEdges& edges);

/** A real quadratic 1 - s z^-1 + p z^-2 from a root pair with sum s and product p (real parts). */
struct RootPair
{
    double sum = 0.0;
    double product = 0.0;
};

/** Pairs roots into real quadratics: the non-real roots among themselves first, then the real ones,
    each time walking the list and joining a free root to the later free root closest to its complex
    conjugate. Pairing the two kinds separately keeps a real root from being joined to a complex one,
    which would give a quadratic with complex coefficients. Returns the number of pairs. */
int pairRoots (const std::array<std::complex<double>, maxBellPlaneRoots>& roots, int count,
               std::array<RootPair, maxBellPlaneRoots / 2>& pairs);

/** Designs the bell of order N = bellSlopeOrder > 2 into the first sections of `out`: 3 sections for
    odd N, N / 2 for even N. 0 dB at 0 Hz and at Nyquist, the gain at the band centre. A gain below
    1e-10 dB gives pass-through sections. Returns the count. */
int designSteepBell (SectionCascade& out, double frequency, double gainDb, double q, int order, double sampleRate);

} // namespace corvo::design::detail
