/*
 * Turns the section's knob and choice settings into digital filters. passiveModel reads amounts,
 * corners, gains and Qs from the fitted tables. designPassiveSection then clamps the corners to
 * the sample rate and builds two first-order lowpasses, a matched peak, an inverse shelf and a
 * merged high-cut biquad, copying them into every channel. passiveSectionResponse evaluates
 * channel 0 of the result in the same order, for comparison with the analogue form.
 */
#include "PassiveSection.h"
#include "MathConstants.h"

#include "PassiveLookup.h"
#include "PassiveTables.h"

#include <algorithm>
#include <cmath>

namespace corvo::design
{
namespace
{
    /** Smallest prewarped tangent a first-order design divides by. */
    constexpr double minTangent = 1e-9;

    /** Keeps a corner inside [lo, hi]; hi wins if a very low sample rate puts it below lo. */
    double keepWithin (double value, double lo, double hi)
    {
        // At 44100 Hz the upper bound is 19845 Hz; at 40 Hz it is 18 Hz, which wins over the 20 Hz
        // lower bound.
        return std::min (std::max (value, lo), hi);
    }

    /** tan (pi fc / fs): the bilinear transform's prewarped corner. */
    double prewarped (double cornerHz, double sampleRate)
    {
        // The floor keeps 1 / t finite in FirstOrderShelf when the corner is near 0.
        return std::max (std::tan (pi * cornerHz / sampleRate), minTangent);
    }

    BiquadSection firstOrder (double b0, double b1, double a1)
    {
        BiquadSection s;
        s.b0 = b0;
        s.b1 = b1;
        s.b2 = 0.0;
        s.a1 = a1;
        s.a2 = 0.0;
        return s;
    }

    /** Bilinear first-order lowpass with unity gain at 0 Hz. */
    BiquadSection lowpass (double cornerHz, double sampleRate)
    {
        const auto t = prewarped (cornerHz, sampleRate);
        const auto b = t / (1.0 + t);
        // At fc = fs / 4, t = 1, so b = 0.5 and a1 = 0: the gain is 1 at 0 Hz and 0 at Nyquist.
        return firstOrder (b, b, (t - 1.0) / (t + 1.0));
    }

    /** The analogue first-order high cut Hs(s) = 1 - a s / (s + wc), through the bilinear transform with
        K = 1 / tan (pi fc / fs) and o = (1 - a) K:
        Hs(z) = ((o + 1) + (1 - o) z^-1) / ((K + 1) + (1 - K) z^-1), unity at 0 Hz and 1 - a at Nyquist. */
    struct FirstOrderShelf
    {
        double k;
        double o;

        FirstOrderShelf (double amount, double cornerHz, double sampleRate)
            : k (1.0 / prewarped (cornerHz, sampleRate)), o ((1.0 - amount) * k)
        {
        }

        /** Normalised by the denominator's first coefficient. */
        BiquadSection shelf() const
        {
            // At z = 1 this gives 2 / 2 = 1; at z = -1 it gives o / k = 1 - amount, e.g. 0.5 for
            // amount 0.5.
            return firstOrder ((o + 1.0) / (k + 1.0), (1.0 - o) / (k + 1.0), (1.0 - k) / (k + 1.0));
        }

        /** The inverse, normalised by its denominator's first coefficient (o + 1). */
        BiquadSection inverse() const
        {
            // Numerator and denominator are swapped, so the gain is 1 at 0 Hz and 1 / (1 - amount)
            // at Nyquist.
            return firstOrder ((k + 1.0) / (o + 1.0), (1.0 - k) / (o + 1.0), (1.0 - o) / (o + 1.0));
        }
    };

    /** Two first-order sections multiplied into one second-order section. */
    BiquadSection product (const BiquadSection& x, const BiquadSection& y)
    {
        // Expands (b0 + b1 z^-1)(b0' + b1' z^-1) over (1 + a1 z^-1)(1 + a1' z^-1); this holds only
        // for inputs whose b2 and a2 are 0.
        BiquadSection s;
        s.b0 = x.b0 * y.b0;
        s.b1 = x.b0 * y.b1 + x.b1 * y.b0;
        s.b2 = x.b1 * y.b1;
        s.a1 = x.a1 + y.a1;
        s.a2 = x.a1 * y.a1;
        return s;
    }
} // namespace

PassiveModel passiveModel (const PassiveSettings& settings)
{
    const auto lb = settings.lowBoost;
    const auto la = settings.lowAtten;
    const auto hb = settings.highBoost;
    const auto bw = settings.bandwidth;
    const auto ha = settings.highAtten;
    const auto low = std::clamp (settings.lowFreq, 0, PL_LOW_CHOICES - 1);
    const auto high = std::clamp (settings.highFreq, 0, PL_HIGH_CHOICES - 1);
    const auto atten = std::clamp (settings.attenSel, 0, PL_ATTEN_CHOICES - 1);

    PassiveModel m;
    // Each low-band value is its own knob's column entry times an interaction factor read from
    // both low knobs, so moving one low knob can change the other path.
    m.boostAmount = plCol (PL_LB_G, PL_LOW_CHOICES, low, lb) * plBilinear11 (PL_IX_BS, lb, la);
    m.boostCornerHz = plCol (PL_LB_F, PL_LOW_CHOICES, low, lb) * plBilinear11 (PL_IX_BF, lb, la);
    m.attenAmount = plCol (PL_LA_A, PL_LOW_CHOICES, low, la) * plBilinear11 (PL_IX_AS, lb, la);
    m.attenCornerHz = plCol (PL_LA_F, PL_LOW_CHOICES, low, la) * plBilinear11 (PL_IX_AF, lb, la);

    // Peak values are scaled by a factor that depends on the high choice, the boost knob and the
    // bandwidth.
    m.peakGainDb = plCol (PL_HB_G, PL_HIGH_CHOICES, high, hb) * plHighCorr (PL_HC_G, high, hb, bw);
    m.peakQ = plCol (PL_HB_Q, PL_HIGH_CHOICES, high, hb) * plHighCorr (PL_HC_Q, high, hb, bw);
    m.peakCentreHz = plCol (PL_HB_F, PL_HIGH_CHOICES, high, hb) * plHighCorr (PL_HC_F, high, hb, bw);
    // The divider and the high attenuation come from their column alone, with no correction
    // factor.
    m.dividerAmount = plCol (PL_AX_A, PL_HIGH_CHOICES, high, hb);
    m.dividerCornerHz = plCol (PL_AX_F, PL_HIGH_CHOICES, high, hb);

    m.highAttenAmount = plCol (PL_HA_A, PL_ATTEN_CHOICES, atten, ha);
    m.highAttenCornerHz = plCol (PL_HA_F, PL_ATTEN_CHOICES, atten, ha);
    return m;
}

void designPassiveSection (const PassiveSettings& settings, double sampleRate, PassiveSection& out)
{
    const auto m = passiveModel (settings);
    const auto fmax = plMaxCornerRatio * sampleRate;

    PassiveFilters designed;
    designed.boostLowpass = lowpass (keepWithin (m.boostCornerHz, plMinLowCornerHz, fmax), sampleRate);
    designed.attenLowpass = lowpass (keepWithin (m.attenCornerHz, plMinLowCornerHz, fmax), sampleRate);

    // The peak's corner and Q are clamped here, not in the model, so the analogue form keeps the
    // unclamped corner.
    designBiquad (BiquadType::peak, keepWithin (m.peakCentreHz, plMinHighCornerHz, fmax), m.peakGainDb,
                  std::clamp (m.peakQ, plMinPeakQ, plMaxPeakQ), sampleRate, designed.highPeak);

    // The inverse cancels the fitted shelf that the analogue form divides the bell by.
    designed.divider =
        FirstOrderShelf (m.dividerAmount, keepWithin (m.dividerCornerHz, plMinHighCornerHz, fmax), sampleRate)
            .inverse();

    const FirstOrderShelf attenShelf (m.highAttenAmount, keepWithin (m.highAttenCornerHz, plMinHighCornerHz, fmax),
                                      sampleRate);
    // The amplifier corner has only an upper bound, because PL_AMP_FC is a fixed constant.
    const FirstOrderShelf ampShelf (PL_AMP_A, std::min (fmax, PL_AMP_FC), sampleRate);
    // Both shelves are first order, so their product fits one biquad, leaving five sections per
    // channel.
    designed.highCut = product (attenShelf.shelf(), ampShelf.shelf());

    out.boostAmount = m.boostAmount;
    out.attenAmount = m.attenAmount;
    // Every channel receives identical coefficients from the single design above.
    for (auto& channel : out.channels)
    {
        copyCoefficients (designed.boostLowpass, channel.boostLowpass);
        copyCoefficients (designed.attenLowpass, channel.attenLowpass);
        copyCoefficients (designed.highPeak, channel.highPeak);
        copyCoefficients (designed.divider, channel.divider);
        copyCoefficients (designed.highCut, channel.highCut);
    }
}

std::complex<double> passiveSectionResponse (const PassiveSection& section, double frequencyHz, double sampleRate)
{
    // Radians per sample: a quarter of the sample rate gives pi / 2.
    const auto w = 2.0 * pi * frequencyHz / sampleRate;
    // Reading channel 0 is enough because every channel holds the same coefficients.
    const auto& f = section.channels[0];
    // Mirrors the analogue low band, with the digital lowpasses in place of the analogue ones.
    const auto lowBand = 1.0 + section.boostAmount * sectionResponse (f.boostLowpass, w) -
                         section.attenAmount * sectionResponse (f.attenLowpass, w);
    return lowBand * sectionResponse (f.highPeak, w) * sectionResponse (f.divider, w) * sectionResponse (f.highCut, w);
}

} // namespace corvo::design
