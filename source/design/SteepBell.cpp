/*
 * Designs bell filters steeper than 12 dB/oct as a cascade of biquads. steepBellEdges turns the
 * band frequency and q into the band values E and F. mapToBandPass sends each prototype zero and
 * pole to two z-plane roots. pairRoots groups those roots into conjugate pairs that give real
 * quadratics. designSteepBell calls these in that order, writes one section per zero pair and pole
 * pair, and then scales the first section's numerator so the cascade is 1 at 0 Hz.
 */
#include "SteepBell.h"
#include "MathConstants.h"

#include "BellPrototypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvo::design::detail
{

namespace
{
    constexpr double zeroBellGainDb = 1e-10;

    constexpr double minBellFrequency = 1.0;
    constexpr double bellQScale = 0.7071067811865476;
    constexpr double minBellQ = 0.1;
    constexpr double minEdgeFrequency = 0.001;
    constexpr double maxEdgeRatio = 0.499;
    constexpr double centreProductFloor = 1e-20;

    /** Below this 0 Hz level the normalisation is skipped rather than divide by almost nothing. */
    constexpr double normalisationFloor = 1e-20;

    /** A root whose imaginary part is this small relative to its size counts as real. */
    constexpr double realRootTolerance = 1e-12;

    bool isReal (std::complex<double> z)
    {
        // The test is on squares, so there is no square root. The tolerance is absolute for roots
        // inside the unit circle and relative for larger ones. For example, 0.5 + 1e-13 i gives
        // 1e-26 <= 1e-24, so it counts as real.
        return z.imag() * z.imag() <= realRootTolerance * realRootTolerance * std::max (1.0, std::norm (z));
    }

    /** One greedy pass over the free roots of one kind. */
    template <typename Accept>
    void pairGreedily (const std::array<std::complex<double>, maxBellPlaneRoots>& roots, int count,
                       std::array<bool, maxBellPlaneRoots>& taken, std::array<RootPair, maxBellPlaneRoots / 2>& pairs,
                       int& pairCount, Accept accept)
    {
        for (int i = 0; i < count; ++i)
        {
            if (taken[(size_t) i] || ! accept (roots[(size_t) i]))
                continue;

            // A real root is its own conjugate, so in the real pass this finds the nearest other
            // real root.
            const auto target = std::conj (roots[(size_t) i]);
            int best = -1;
            double bestDistance = std::numeric_limits<double>::infinity();

            for (int j = i + 1; j < count; ++j)
            {
                if (taken[(size_t) j] || ! accept (roots[(size_t) j]))
                    continue;

                // Squared distance: the same order as the distance, without a square root per candidate.
                const double distance = std::norm (roots[(size_t) j] - target);
                if (distance < bestDistance)
                {
                    bestDistance = distance;
                    best = j;
                }
            }

            // If no free, accepted partner lies after root i, the whole pass ends. Root i and any
            // later free roots are left to the next pass.
            if (best < 0)
                return;

            taken[(size_t) i] = taken[(size_t) best] = true;
            const auto z1 = roots[(size_t) i];
            const auto z2 = roots[(size_t) best];
            // The sum and product of a conjugate pair are real, and taking the real parts drops
            // rounding residue. For example, 0.9 ± 0.1i gives sum 1.8 and product 0.82.
            pairs[(size_t) pairCount++] = { (z1 + z2).real(), (z1 * z2).real() };
        }
    }
} // namespace

BellBandEdges steepBellEdges (double frequency, double q, double sampleRate)
{
    const double fb = std::clamp (frequency, minBellFrequency, maxDesignFrequencyRatio * sampleRate);
    const double qb = std::max (bellQScale * q, minBellQ);
    // This is the positive root of L^2 - L / qb - 1 = 0. For q = 1, qb = 0.7071 and L ≈ 1.932, so
    // fb = 1000 Hz gives edges of about 517.6 and 1931.9 Hz, which are 1414 Hz apart (fb / qb).
    const double L = (1.0 / qb + std::sqrt (1.0 / (qb * qb) + 4.0)) / 2.0;
    const double f1 = std::clamp (fb / L, minEdgeFrequency, maxEdgeRatio * sampleRate);
    // f2 is kept at least 0.001 Hz above f1, so the band never collapses even when both edges hit
    // the 0.499 fs cap.
    const double f2 = std::max (f1 + minEdgeFrequency, std::min (maxEdgeRatio * sampleRate, fb * L));
    const double w1 = 2.0 * pi * f1 / sampleRate;
    const double w2 = 2.0 * pi * f2 / sampleRate;

    BellBandEdges edges;
    // tan((w2 - w1) / 2) is used rather than a simple difference because it is the half bandwidth
    // of the prewarped edges.
    edges.E = std::tan ((w2 - w1) / 2.0);
    // The centre angle comes from the geometric mean of the two half-angle tangents. The floor
    // keeps the square root off zero when f1 is tiny.
    edges.F = std::cos (
        2.0 * std::atan (std::sqrt (std::max (std::tan (w1 / 2.0) * std::tan (w2 / 2.0), centreProductFloor))));
    return edges;
}

std::array<std::complex<double>, 2> mapToBandPass (std::complex<double> p, const BellBandEdges& edges)
{
    const auto q = edges.E * p;
    // The square root is complex, so a negative radicand gives the conjugate pair of band-pass
    // images.
    const auto root = std::sqrt (edges.F * edges.F - 1.0 + q * q);
    const auto scale = 1.0 / (1.0 - q);
    return { (edges.F + root) * scale, (edges.F - root) * scale };
}

int pairRoots (const std::array<std::complex<double>, maxBellPlaneRoots>& roots, int count,
               std::array<RootPair, maxBellPlaneRoots / 2>& pairs)
{
    // All three passes share these flags, so each root joins at most one pair.
    std::array<bool, maxBellPlaneRoots> taken {};
    int pairCount = 0;

    pairGreedily (roots, count, taken, pairs, pairCount, [] (std::complex<double> z) { return ! isReal (z); });
    pairGreedily (roots, count, taken, pairs, pairCount, [] (std::complex<double> z) { return isReal (z); });

    // Only rounding could leave one root of each kind over; joining them keeps the section count.
    pairGreedily (roots, count, taken, pairs, pairCount, [] (std::complex<double>) { return true; });

    return pairCount;
}

int designSteepBell (SectionCascade& out, double frequency, double gainDb, double q, int order, double sampleRate)
{
    // The prototype has n zeros and n poles. Each maps to two z-plane roots, giving 2n of each
    // kind and n sections.
    const auto prototype = bellPrototype (order, gainDb);
    const int n = prototype.count;

    // A near-zero gain returns n default sections before any edges or roots are computed.
    if (std::abs (gainDb) < zeroBellGainDb)
    {
        for (int k = 0; k < n; ++k)
            copyCoefficients (BiquadSection {}, out.sections[(size_t) k]);
        return n;
    }

    const auto edges = steepBellEdges (frequency, q, sampleRate);

    std::array<std::complex<double>, maxBellPlaneRoots> zeros {}, poles {};
    for (int i = 0; i < n; ++i)
    {
        const auto z = mapToBandPass (prototype.zeros[(size_t) i], edges);
        const auto p = mapToBandPass (prototype.poles[(size_t) i], edges);
        zeros[(size_t) (2 * i)] = z[0];
        zeros[(size_t) (2 * i + 1)] = z[1];
        poles[(size_t) (2 * i)] = p[0];
        poles[(size_t) (2 * i + 1)] = p[1];
    }

    std::array<RootPair, maxBellPlaneRoots / 2> zeroPairs {}, polePairs {};
    pairRoots (zeros, 2 * n, zeroPairs);
    pairRoots (poles, 2 * n, polePairs);

    for (int k = 0; k < n; ++k)
    {
        const auto& zp = zeroPairs[(size_t) k];
        const auto& pp = polePairs[(size_t) k];
        // The numerator comes from a zero pair and the denominator from a pole pair, each as 1 -
        // sum z^-1 + product z^-2.
        copyCoefficients ({ 1.0, -zp.sum, zp.product, -pp.sum, pp.product }, out.sections[(size_t) k]);
    }

    // At 0 Hz the response of real coefficients is real, so only the real part is kept.
    const double U = cascadeResponse (out, n, 0.0, sampleRate).real();
    // Scaling only the first section's numerator scales the whole cascade by the same factor.
    const double scale = std::abs (U) <= normalisationFloor ? 1.0 : 1.0 / U;
    auto& first = out.sections[0];
    first.b0 *= scale;
    first.b1 *= scale;
    first.b2 *= scale;

    return n;
}

} // namespace corvo::design::detail
