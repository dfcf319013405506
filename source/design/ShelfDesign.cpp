#include "ShelfDesign.h"
#include "MathConstants.h"

#include "BandTypes.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace corvo::design::detail
{

namespace
{
    /** Below this gain a shelf is a pass-through section. */
    constexpr double zeroShelfGainDb = 1e-12;

    // How the first pair's damping follows q: zeta / q^0.47 for the second order, / q^0.46875 otherwise.
    constexpr double secondOrderQExponent = 0.47;
    constexpr double higherOrderQExponent = 0.46875;

    /** zeta = 1 / sqrt (2 q^0.939509) gives 0.7071 at q = 1 and follows the analogue shelf's q. */
    constexpr double shelfZetaExponent = 0.939509;

    // Blend of PT towards MZ: from q = 2.75 to 3.25, and only while MZ's upper radius 10^(|g|/80) fc
    // stays below 0.45 .. 0.475 fs.
    constexpr double mzBlendStartQ = 2.75;
    constexpr double mzBlendTopRatio = 0.475;
    constexpr double mzBlendWidthRatio = 0.025;

    /** The real parts of (-(z1 + z2), z1 z2) for the z-plane roots z = exp (r radius w) of the analogue
        roots r = -zeta +/- sqrt (zeta^2 - 1) (a conjugate pair, or two real roots when zeta > 1). */
    std::pair<double, double> matchedPairCoefficients (double zeta, double radius, double w)
    {
        const auto spread = std::sqrt (std::complex<double> (zeta * zeta - 1.0, 0.0));
        const auto z1 = std::exp ((-zeta + spread) * radius * w);
        const auto z2 = std::exp ((-zeta - spread) * radius * w);
        return { -(z1 + z2).real(), (z1 * z2).real() };
    }
} // namespace

double SecondOrderShelf::magnitudeSquared (double x) const
{
    const double x2 = x * x;
    const double z4 = 4.0 * zeta * zeta;
    const double a4 = A * A * A * A;
    const double num = (1.0 / A - x2) * (1.0 / A - x2) + z4 * x2 / A;
    const double den = std::max ((A - x2) * (A - x2) + z4 * A * x2, 1e-300);
    return a4 * num / den;
}

SecondOrderShelf makeSecondOrderShelf (bool isHighShelf, double fc, double gainDb, double qc, double sampleRate)
{
    SecondOrderShelf s;
    s.isHighShelf = isHighShelf;
    s.fc = fc;
    s.sampleRate = sampleRate;
    s.w = 2.0 * pi * fc / sampleRate;
    s.gainDb = gainDb;
    s.qc = qc;
    s.A = std::pow (10.0, (isHighShelf ? gainDb : -gainDb) / 40.0);
    s.zeta = 1.0 / std::sqrt (2.0 * std::pow (qc, shelfZetaExponent));
    s.y = 4.0 * s.zeta * s.zeta - 2.0;
    return s;
}

BiquadSection blendSections (const BiquadSection& a, const BiquadSection& b, double t)
{
    BiquadSection s;
    s.b0 = a.b0 + t * (b.b0 - a.b0);
    s.b1 = a.b1 + t * (b.b1 - a.b1);
    s.b2 = a.b2 + t * (b.b2 - a.b2);
    s.a1 = a.a1 + t * (b.a1 - a.a1);
    s.a2 = a.a2 + t * (b.a2 - a.a2);
    return s;
}

std::optional<BiquadSection> designSecondOrderShelf (const SecondOrderShelf& shelf)
{
    if (const auto extremes = findShelfExtremes (shelf))
    {
        const auto k4 = shelfCandidateK4 (shelf, *extremes);
        const auto e3 = shelfCandidateE3 (shelf, *extremes);

        if (k4.has_value() && e3.has_value())
        {
            // K4 tracks both extremes best while the upper one sits well below Nyquist; E3, which holds
            // the Nyquist level, takes over as the upper extreme nears it.
            const double u = shelf.fc * extremes->xb / (0.5 * shelf.sampleRate);
            const double aq = std::clamp ((u - 0.86104947895) * 4.95572705688, 0.0, 1.0);
            const double i = std::clamp ((u - 0.94955) / 0.0008, 0.0, 1.0);
            const double J = (3.0 - 2.0 * i) * i * i * (1.0 - aq) + aq;
            return blendSections (*k4, *e3, J);
        }

        if (k4.has_value())
            return k4;
        if (e3.has_value())
            return e3;
    }

    const auto mz = shelfCandidateMZ (shelf);
    const auto pt = shelfCandidatePT (shelf);

    if (mz.has_value() && pt.has_value())
    {
        const double fs = shelf.sampleRate;
        const double upperRadius = std::pow (10.0, std::abs (shelf.gainDb) / 80.0) * shelf.fc;
        const double J = std::clamp (2.0 * (shelf.qc - mzBlendStartQ), 0.0, 1.0) *
                         std::clamp ((mzBlendTopRatio * fs - upperRadius) / (mzBlendWidthRatio * fs), 0.0, 1.0);
        return blendSections (*pt, *mz, J);
    }

    if (mz.has_value())
        return mz;

    return pt;
}

int designGeneralShelf (SectionCascade& out, bool isHighShelf, int order, double w, double gainDb, double qc)
{
    const double G = std::pow (10.0, gainDb / 20.0);
    const double gz = std::pow (G, 1.0 / (2.0 * order));
    const double gp = std::pow (G, -1.0 / (2.0 * order));
    const double ratio = gz / gp;

    int count = 0;
    if (order % 2 == 1)
    {
        const double O = std::exp (-gz * w);
        const double P = std::exp (-gp * w);
        const double Qs = ratio * (1.0 - P) / (1.0 - O);

        BiquadSection s;
        if (isHighShelf)
        {
            s.b0 = 1.0 / Qs;
            s.b1 = -P / Qs;
            s.a1 = -O;
        }
        else
        {
            s.b0 = Qs;
            s.b1 = -Qs * O;
            s.a1 = -P;
        }
        copyCoefficients (s, out.sections[(size_t) count++]);
    }

    const double firstPairScale = std::pow (qc, order == 2 ? secondOrderQExponent : higherOrderQExponent);

    for (int j = 0; j < order / 2; ++j)
    {
        const double zeta = std::sin ((2 * j + 1) * pi / (2.0 * order)) / (j == 0 ? firstPairScale : 1.0);
        const auto [nA, nB] = matchedPairCoefficients (zeta, gz, w);
        const auto [dA, dB] = matchedPairCoefficients (zeta, gp, w);
        const double R = (1.0 + dA + dB) * ratio * ratio / (1.0 + nA + nB);

        BiquadSection s;
        if (isHighShelf)
            s = { 1.0 / R, dA / R, dB / R, nA, nB };
        else
            s = { R, R * nA, R * nB, dA, dB };

        copyCoefficients (s, out.sections[(size_t) count++]);
    }

    // The high shelf sections each fall by G^(1/N) towards 0 Hz; one factor of G puts 0 Hz back at 0 dB.
    if (isHighShelf)
    {
        auto& first = out.sections[0];
        first.b0 *= G;
        first.b1 *= G;
        first.b2 *= G;
    }

    return count;
}

int designShelf (SectionCascade& out, bool isHighShelf, double frequency, double gainDb, double q, int slopeIndex,
                 double sampleRate)
{
    const int order = cutSlopeOrder (slopeIndex);
    const double qc = std::clamp (q, minDesignQ, maxDesignQ);
    const double fc = clampDesignFrequency (frequency, sampleRate);
    const double w = 2.0 * pi * fc / sampleRate;

    if (std::abs (gainDb) < zeroShelfGainDb)
    {
        copyCoefficients (BiquadSection {}, out.sections[0]);
        return 1;
    }

    if (order == 2)
    {
        if (const auto section =
                designSecondOrderShelf (makeSecondOrderShelf (isHighShelf, fc, gainDb, qc, sampleRate)))
        {
            copyCoefficients (*section, out.sections[0]);
            return 1;
        }
    }

    return designGeneralShelf (out, isHighShelf, order, w, gainDb, qc);
}

} // namespace corvo::design::detail
