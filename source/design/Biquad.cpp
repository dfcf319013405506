/*
 * Designs single second-order sections and evaluates their responses, without keeping any state.
 * designBiquad picks by code among a matched peak, highpass or lowpass, a matched shelf, a
 * bilinear notch and a pass-through. The matched designs take exact poles from matchedPoles and
 * solve the numerator from the phi terms. designSectionAt clamps frequency and Q, then copies only
 * the coefficients into a cascade slot, so the slot's running state survives a redesign.
 * sectionResponse evaluates one section on the unit circle, and cascadeResponse multiplies the
 * first count of them.
 */
#include "Biquad.h"
#include "MathConstants.h"

#include "MatchedPoles.h"
#include "MatchedShelf.h"
#include "PhiForm.h"

#include <algorithm>
#include <cmath>

namespace corvo::design
{

namespace
{
    // A slightly negative argument gives 0 instead of NaN.
    double rootOfNonNegative (double x)
    {
        return std::sqrt (std::max (x, 0.0));
    }

    // Matched second-order peak, highpass and lowpass after M. Vicanek, "Matched Second Order Digital
    // Filters" (2016): the poles are placed exactly, the numerator is solved from the analogue magnitude
    // at 0 Hz, at the centre and at Nyquist.

    void designMatchedPeak (double w0, double gain, double q, BiquadSection& out)
    {
        const auto phi = phiTermsAt (w0);
        // The pole damping 1 / (2 q sqrt G) is the denominator term of the analogue bell, s / (q
        // sqrt G).
        const auto p = detail::matchedPoles (1.0 / (2.0 * q * std::sqrt (gain)), w0);
        const double g2 = gain * gain;

        // The analogue squared magnitude, scaled by G^2, gives the targets that the numerator must
        // meet at the centre and at Nyquist.
        const double R1 = (p.A0 * phi.phi0 + p.A1 * phi.phi1 + p.A2 * phi.phi2) * g2;
        const double R2 = (-p.A0 + p.A1 + 4.0 * (phi.phi0 - phi.phi1) * p.A2) * g2;

        // Setting B0 equal to A0 makes the numerator match the denominator at 0 Hz, which gives
        // the 0 dB level there.
        const double B0 = p.A0;
        const double B2 = (R1 - R2 * phi.phi1 - B0) / (4.0 * phi.phi1 * phi.phi1);
        const double B1 = R2 + B0 + 4.0 * (phi.phi1 - phi.phi0) * B2;

        const double rootB0 = rootOfNonNegative (B0);
        const double rootB1 = rootOfNonNegative (B1);
        const double W = 0.5 * (rootB0 + rootB1);

        // The three square roots factor the solved squared-magnitude terms back into real
        // numerator coefficients.
        out.b0 = 0.5 * (W + rootOfNonNegative (W * W + B2));
        out.b1 = 0.5 * (rootB0 - rootB1);
        // This guards the division when the solved b0 is zero.
        out.b2 = out.b0 == 0.0 ? 0.0 : -B2 / (4.0 * out.b0);
        out.a1 = p.a1;
        out.a2 = p.a2;
    }

    void designMatchedHighpass (double w0, double q, BiquadSection& out)
    {
        const auto phi = phiTermsAt (w0);
        const auto p = detail::matchedPoles (1.0 / (2.0 * q), w0);

        // b1 = -2 b0 and b2 = b0 put a double zero at z = 1, nulling 0 Hz. b0 sets the level so
        // that |H| = q at w0.
        out.b0 = rootOfNonNegative (p.A0 * phi.phi0 + p.A1 * phi.phi1 + p.A2 * phi.phi2) * q / (4.0 * phi.phi1);
        out.b1 = -2.0 * out.b0;
        out.b2 = out.b0;
        out.a1 = p.a1;
        out.a2 = p.a2;
    }

    void designMatchedLowpass (double w0, double q, BiquadSection& out)
    {
        const auto phi = phiTermsAt (w0);
        const auto p = detail::matchedPoles (1.0 / (2.0 * q), w0);

        const double R1 = (p.A0 * phi.phi0 + p.A1 * phi.phi1 + p.A2 * phi.phi2) * q * q;
        const double B1 = (R1 - p.A0 * phi.phi0) / phi.phi1;

        out.b0 = 0.5 * (rootOfNonNegative (p.A0) + rootOfNonNegative (B1));
        // With b2 = 0, the sum b0 + b1 equals sqrt A0, which fixes the level at 0 Hz.
        out.b1 = std::sqrt (p.A0) - out.b0;
        out.b2 = 0.0;
        out.a1 = p.a1;
        out.a2 = p.a2;
    }

    /** Bilinear notch (Audio EQ Cookbook). */
    void designBilinearNotch (double w0, double q, BiquadSection& out)
    {
        // With b0 = b2 and b1 = a1, the zeros sit on the unit circle at w0; a smaller alpha
        // (higher Q) narrows the notch.
        const double alpha = std::sin (w0) / (2.0 * q);
        const double norm = 1.0 / (1.0 + alpha);
        out.b0 = norm;
        out.b1 = -2.0 * std::cos (w0) * norm;
        out.b2 = norm;
        out.a1 = out.b1;
        out.a2 = (1.0 - alpha) * norm;
    }
} // namespace

void designBiquad (int type, double frequency, double gainDb, double q, double sampleRate, BiquadSection& out)
{
    // Codes outside 0 to 20 leave out exactly as it was, state included.
    if (type < BiquadType::peak || type > BiquadType::lastPassThrough)
        return;

    // Uses the frequency as given; designSectionAt is the clamped path.
    const double w0 = 2.0 * pi * frequency / sampleRate;

    switch (type)
    {
        case BiquadType::peak:
            designMatchedPeak (w0, std::pow (10.0, gainDb / 20.0), q, out);
            break;
        case BiquadType::lowShelf:
            detail::designMatchedShelf (false, frequency, gainDb, sampleRate, out);
            break;
        case BiquadType::highShelf:
            detail::designMatchedShelf (true, frequency, gainDb, sampleRate, out);
            break;
        case BiquadType::highpass:
            designMatchedHighpass (w0, q, out);
            break;
        case BiquadType::lowpass:
            designMatchedLowpass (w0, q, out);
            break;
        case BiquadType::notch:
            designBilinearNotch (w0, q, out);
            break;
        default:
            // Resets the whole section, so codes 6 to 20 also clear s1 and s2.
            out = BiquadSection {};
            break;
    }
}

double clampDesignFrequency (double frequency, double sampleRate)
{
    // At 48 kHz, 10 Hz becomes 20 Hz and 30 kHz becomes 23.52 kHz.
    if (frequency < minDesignFrequency)
        return minDesignFrequency;

    return std::min (frequency, maxDesignFrequencyRatio * sampleRate);
}

void designSectionAt (SectionCascade& cascade, int slot, int type, double frequency, double gainDb, double q,
                      double sampleRate)
{
    BiquadSection designed;
    // Q is clamped as well: 0.05 becomes 0.1, and 60 becomes 40.
    designBiquad (type, clampDesignFrequency (frequency, sampleRate), gainDb, std::clamp (q, minDesignQ, maxDesignQ),
                  sampleRate, designed);

    // Only the coefficients are copied, so the slot's s1 and s2 carry on.
    copyCoefficients (designed, cascade.sections[(size_t) slot]);
}

BiquadSection inverseSection (const BiquadSection& s)
{
    BiquadSection inverse;
    // Dividing every term by b0 makes the new leading denominator coefficient 1; the state comes
    // from the default section, so it is zero.
    inverse.b0 = 1.0 / s.b0;
    inverse.b1 = s.a1 / s.b0;
    inverse.b2 = s.a2 / s.b0;
    inverse.a1 = s.b1 / s.b0;
    inverse.a2 = s.b2 / s.b0;
    return inverse;
}

void copyCoefficients (const BiquadSection& source, BiquadSection& target)
{
    target.b0 = source.b0;
    target.b1 = source.b1;
    target.b2 = source.b2;
    target.a1 = source.a1;
    target.a2 = source.a2;
}

std::complex<double> sectionResponse (const BiquadSection& section, double w)
{
    // z^-1 on the unit circle at angle w.
    const std::complex<double> z1 = std::polar (1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const auto n = section.b0 + section.b1 * z1 + section.b2 * z2;
    const auto d = 1.0 + section.a1 * z1 + section.a2 * z2;

    // The textbook quotient rather than the library's scaled one: a zero denominator then gives NaN
    // parts (0/0), which callers test for, instead of infinities.
    const double norm = d.real() * d.real() + d.imag() * d.imag();
    // n times conj(d), divided by |d|^2.
    return { (n.real() * d.real() + n.imag() * d.imag()) / norm, (n.imag() * d.real() - n.real() * d.imag()) / norm };
}

std::complex<double> cascadeResponse (const SectionCascade& cascade, int count, double frequencyHz, double sampleRate)
{
    // Converts Hz to radians per sample: 1 kHz at 48 kHz is about 0.131.
    const double w = 2.0 * pi * frequencyHz / sampleRate;
    std::complex<double> response { 1.0, 0.0 };

    // count is capped at 16; zero or a negative count skips the loop and returns 1.
    for (int i = 0; i < std::min (count, maxCascadeSections); ++i)
        response *= sectionResponse (cascade.sections[(size_t) i], w);

    return response;
}

} // namespace corvo::design
