/*
 * Turns one FirSettings into a per-bin target for the FIR kernels. The constructor checks and
 * limits every enabled band once, works out its cut/boost share, and builds its shapes and digital
 * cascade, then does the same for the passive section and the tilt. evaluate walks the bands at
 * one frequency and multiplies bandResponse for those routed to the channel, then the passive and
 * tilt factors. binAt precomputes what all bands share at that frequency, and partMagnitude and
 * correction do the per-band work for the split modes and natural phase.
 */
#include "phase/TargetResponse.h"
#include "design/MathConstants.h"

#include "design/AnalogueResponse.h"
#include "design/BandDesign.h"
#include "design/BandTypes.h"
#include "design/ComplexDivide.h"
#include "design/GlobalTilt.h"
#include "design/PassiveAnalogue.h"
#include "design/PassiveTables.h"

#include <algorithm>
#include <cmath>

namespace corvo::phase
{
using corvo::design::pi;

namespace
{
    namespace BT = design::BandType;

    constexpr double minFrequencyHz = 20.0;
    constexpr double maxFrequencyRatio = 0.49;
    constexpr double maxGainDb = 24.0;
    constexpr double minQ = 0.1;
    constexpr double maxQ = 80.0;
    constexpr double gainThresholdDb = 0.005;
    constexpr double shareFloor = 1e-12;
    constexpr double magnitudeFloor = 1e-300;
    constexpr double tiltQ = 0.70710678;
    constexpr double tiltThresholdDb = 0.01;
    constexpr double highQBell = 6.0;
    // A broad boost read by the spectral gains gets a slightly lower q: the engine's overlapping
    // frames widen what it applies.
    constexpr double spectralQFactor = 0.857;
    constexpr double bellSplitQ = 0.7071067811865476;

    // Cubic ease with zero slope at both ends, for inputs already in 0..1: 0.5 maps to 0.5 and
    // 0.25 to 0.15625.
    double smoothstep (double v)
    {
        return v * v * (3.0 - 2.0 * v);
    }

    double clamp01 (double v)
    {
        return std::clamp (v, 0.0, 1.0);
    }

    // Truncates a raw choice to 0..count-1, and NaN, infinities and negatives all give 0. For
    // example, 3.9 with count 5 gives 3, and 7.0 gives 4.
    int truncatedChoice (float v, int count)
    {
        if (! std::isfinite (v) || v < 0.0f)
            return 0;
        // Compared before the conversion: a huge value (a corrupt automation value) does not fit an int.
        return v >= (float) count ? count - 1 : (int) v;
    }

    // These types count as cuts whatever their gain, so they go wholly to the FIR part and never
    // count as boosts.
    bool isCutType (int t)
    {
        return t == BT::lowCut || t == BT::highCut || t == BT::notch || t == BT::britHighpass || t == BT::bandPass;
    }

    bool finite (std::complex<double> z)
    {
        return std::isfinite (z.real()) && std::isfinite (z.imag());
    }
} // namespace

TargetResponse::TargetResponse (const FirSettings& s, double designBinHz, double spectralBinHz)
    : sampleRate (s.sampleRate), designBin (designBinHz)
{
    // The amount percentage becomes a factor from 0 to 2, so 150 gives 1.5. A non-finite amount
    // leaves gains unscaled.
    const auto amount = std::isfinite (s.amount) ? std::clamp ((double) s.amount / 100.0, 0.0, 2.0) : 1.0;

    for (int j = 0; j < NB; ++j)
    {
        const auto& p = s.bands[(size_t) j];
        auto& b = bands[(size_t) j];
        // Only enabled bands are filled in; a disabled band keeps its defaults and evaluate skips
        // it.
        b.on = p.on > 0.5f;
        if (! b.on)
            continue;

        b.type = truncatedChoice (p.type, BT::count);
        b.channelMode = truncatedChoice (p.chan, 3);
        // The ceiling sits just under Nyquist: at 44100 Hz it is 21609 Hz.
        b.frequency = std::clamp (std::isfinite (p.freq) ? (double) p.freq : 1000.0, minFrequencyHz,
                                  maxFrequencyRatio * sampleRate);
        const auto raw = std::isfinite (p.gain) ? (double) p.gain : 0.0;
        // Only types with a gain are scaled, and the scaling comes before the clamp, so amount 200
        // on a 15 dB bell still ends at 24 dB.
        const auto scaled = design::hasGain (b.type) ? raw * amount : raw;
        b.gainDb = std::clamp (scaled, -maxGainDb, maxGainDb);
        b.q = std::clamp (std::isfinite (p.q) ? (double) p.q : 1.0, minQ, maxQ);
        b.slope = truncatedChoice (p.slope, design::Slope::count);
        // Any enabled band on mid or side alone makes the two channel targets differ.
        midSideDiffer = midSideDiffer || b.channelMode != 0;

        // A bell or shelf below -0.005 dB also counts as a cut. A gain within ±0.005 dB is neither
        // cut nor boost.
        b.isCut = isCutType (b.type) || b.gainDb < -gainThresholdDb;
        b.isBoost = b.gainDb > gainThresholdDb && ! isCutType (b.type);
        b.isSplit = b.isBoost && (b.type == BT::bell || b.type == BT::lowShelf || b.type == BT::highShelf);
        if (b.isSplit)
        {
            // How many spectral bins the band spans: narrow bands, high-Q bells and low shelves below
            // 100 Hz stay in the FIR, broad boosts go to the spectral gains.
            const auto K = b.type == BT::bell ? b.q * std::pow (10.0, (3.0 - b.gainDb) / 40.0) : b.q;
            // u rises from 0 to 1 as f / (K · bin) goes from 4 to 12. Example: a 1 kHz bell with q
            // 1 and 3 dB gives K 1, and with spectralBinHz 10 the ratio is 100, so u clamps to 1.
            const auto u = clamp01 ((b.frequency / (std::max (K, 0.1) * spectralBinHz) - 4.0) * 0.125);
            // nq moves bells from q 3 toward the FIR; at q 6 or more nq is 1, and the share
            // becomes 1 whatever u is.
            const auto nq = b.type == BT::bell ? smoothstep (clamp01 ((b.q - 3.0) / 3.0)) : 0.0;
            // ls keeps low shelves in the FIR up to 100 Hz and fades to 0 at 200 Hz.
            const auto ls = b.type == BT::lowShelf ? 1.0 - smoothstep (clamp01 ((b.frequency - 100.0) / 100.0)) : 0.0;
            // Example: a broad bell with u 1 and q 1 gets share 0, all spectral. A bell with q 4.5
            // has nq 0.5, so its share is 1 - 1 · 0.5 = 0.5.
            b.share = 1.0 - smoothstep (u) * (1.0 - nq) * (1.0 - ls);
        }
        else
        {
            // Bands that are not split go wholly to one side: cuts get share 1, everything else
            // share 0.
            b.share = b.isCut ? 1.0 : 0.0;
        }

        // This reads the raw gain and q, before amount scaling and clamping, so such a bell lowers
        // beta even when amount 0 leaves it flat.
        if (b.type == BT::bell && p.gain > (float) gainThresholdDb && p.q >= (float) highQBell)
            beta = 1.0;

        // The band's digital cascade is designed here once, and correction mode divides by it at
        // every bin.
        b.digitalCount = design::designBand (b.digital, b.frequency, b.gainDb, b.q, b.type, b.slope, sampleRate);

        // Types up to highCut carry precomputed shapes. Higher types go through
        // analogueBandResponse at every bin.
        if (b.type <= BT::highCut)
        {
            b.analogue = design::SlopedAnalogueShape (b.type, b.frequency, b.gainDb, b.q, b.slope);
            const auto t = b.type;
            // Cuts and bells take half their slope order, and the other types take 1.
            const auto halfOrder = t == BT::lowCut || t == BT::highCut ? design::cutSlopeOrder (b.slope) / 2.0
                                   : t == BT::bell                     ? design::bellSlopeOrder (b.slope) / 2.0
                                                                       : 1.0;
            b.cutMagnitude = design::SlopedMagnitudeShape (t, b.frequency, b.gainDb, b.q, sampleRate, halfOrder);

            // Boosts in the magnitude modes, on the unwarped ratio: a bell of order h shares its gain
            // between a second-order bell of g/h and a bell of order h - 1.
            const auto g = b.gainDb;
            b.bellHalfOrder = design::bellSlopeOrder (b.slope) / 2.0;
            const auto h = b.bellHalfOrder;
            // At half order 1 the whole gain goes into one second-order bell, whose q depends on
            // the gain.
            if (h == 1.0)
            {
                b.boostBell = design::BellMagnitude (g, std::pow (10.0, (3.0 - g) / 40.0) * b.q);
            }
            else
            {
                b.boostBell = design::BellMagnitude (g / h, std::pow (10.0, (3.0 - g / h) / 40.0) * b.q);
                // Example: g 12 dB at half order 3 gives a 4 dB second-order bell, plus 8 dB of
                // order 2 at the fixed split q.
                b.boostBellRest = design::HigherOrderBellMagnitude (g - g / h, bellSplitQ, h - 1.0);
            }
            // A low shelf is formed from the shelf shape with its gain negated, times the
            // broadband boostLift; a high shelf uses g directly.
            b.boostShelf = design::ShelfMagnitude (t == BT::lowShelf ? -g : g, b.q);
            b.boostLift = t == BT::lowShelf ? std::pow (10.0, g / 20.0) : 1.0;
        }
    }

    // The passive section is modelled only when it is switched on. Its choices are truncated like
    // the band choices, and its continuous values are passed on as they are.
    pultecOn = s.pultec > 0.5f;
    if (pultecOn)
    {
        design::PassiveSettings ps;
        ps.lowBoost = s.plLowBoost;
        ps.lowAtten = s.plLowAtten;
        ps.highBoost = s.plHighBoost;
        ps.bandwidth = s.plHighQ;
        ps.highAtten = s.plHighAtten;
        ps.lowFreq = truncatedChoice (s.plLowFreq, design::PL_LOW_CHOICES);
        ps.highFreq = truncatedChoice (s.plHighFreq, design::PL_HIGH_CHOICES);
        ps.attenSel = truncatedChoice (s.plAttenSel, design::PL_ATTEN_CHOICES);
        passive = design::passiveModel (ps);
        // The digital design is kept so that correction mode can divide it out.
        design::designPassiveSection (ps, sampleRate, passiveDigital);
    }

    tiltDb = std::isfinite (s.tilt) ? (double) s.tilt : 0.0;
    // A tilt under 0.01 dB in size is ignored entirely.
    tiltOn = std::abs (tiltDb) >= tiltThresholdDb;
}

// Gives one band's magnitude raised to its share: the FIR part takes s and the spectral part 1 -
// s, so the two parts multiply back to the whole. Example: share 0.25 of a 6 dB peak gives 1.5 dB
// to the FIR and 4.5 dB to the spectral part.
double TargetResponse::partMagnitude (const Band& b, const Bin& bin, DesignMode mode) const
{
    const auto t = b.type;
    const auto exponent = mode == DesignMode::cutPart ? b.share : 1.0 - b.share;
    double magnitude = 1.0;

    if (t <= BT::highCut)
    {
        const auto x = bin.f / b.frequency;
        // Cuts read the sloped magnitude at the warped angle, while boosts read their shapes at
        // the plain ratio f / fc.
        if (b.isCut)
            magnitude = b.cutMagnitude.at (bin.warped);
        else if (t == BT::highShelf || t == BT::lowShelf)
            magnitude = b.boostLift * b.boostShelf.at (x);
        else if (b.bellHalfOrder == 1.0)
            magnitude = b.boostBell.at (x);
        else
            magnitude = b.boostBell.at (x) * b.boostBellRest.at (x);
    }
    else
    {
        const auto gainType = design::hasGain (t);
        // Only the spectral part of gain types gets the narrower q, and it is floored at minQ.
        const auto q = mode == DesignMode::boostPart && gainType ? std::max (spectralQFactor * b.q, minQ) : b.q;
        magnitude = std::abs (design::analogueBandResponse (sampleRate, t, b.frequency, b.gainDb, q, bin.f));
    }

    if (exponent != 1.0)
        magnitude = std::pow (std::max (magnitude, magnitudeFloor), exponent);
    return magnitude;
}

// Linear mode needs only f. Correction needs z1 = e^(-jw) and z2 = z1², and the magnitude modes
// need the warped angle. Example: f = fs/4 gives z1 = -j and z2 = -1.
TargetResponse::Bin TargetResponse::binAt (double f, DesignMode mode) const
{
    Bin bin;
    bin.f = f;
    if (mode == DesignMode::correction)
    {
        bin.z1 = std::polar (1.0, -2.0 * pi * f / sampleRate);
        bin.z2 = bin.z1 * bin.z1;
    }
    else if (mode != DesignMode::linear)
    {
        bin.warped = design::warpedAngle (f, sampleRate);
    }
    return bin;
}

// Forms the analogue reference over the band's digital cascade at this bin as reference · den /
// num. When the cascade's magnitude is at or below the floor, or the ratio is not finite, it gives
// 1 instead.
std::complex<double> TargetResponse::correction (const Band& b, const Bin& bin) const
{
    const auto t = b.type;
    const auto reference = t <= BT::highCut
                               ? b.analogue.at (bin.f)
                               : design::analogueBandResponse (sampleRate, t, b.frequency, b.gainDb, b.q, bin.f);

    // The band's digital sections at z = e^(jw) (each the textbook quotient, as cascadeResponse forms
    // it), kept as one numerator and one denominator so the band costs one division.
    std::complex<double> num (1.0, 0.0), den (1.0, 0.0);
    for (int i = 0; i < b.digitalCount; ++i)
    {
        const auto& section = b.digital.sections[(size_t) i];
        num *= section.b0 + section.b1 * bin.z1 + section.b2 * bin.z2;
        den *= 1.0 + section.a1 * bin.z1 + section.a2 * bin.z2;
    }

    // |num / den| above the floor: the cheap bound first, the exact test only near it.
    const auto bound = std::max (std::abs (num.real()), std::abs (num.imag()));
    // The first test implies the second, because max(|Re|, |Im|) ≤ |num| and |den| ≤ |Re| + |Im|.
    // Short-circuiting therefore skips the two std::abs calls except near the floor.
    const bool nonZero = bound > magnitudeFloor * (std::abs (den.real()) + std::abs (den.imag())) ||
                         std::abs (num) > magnitudeFloor * std::abs (den);
    const auto ratio = design::divide (reference * den, num);
    if (nonZero && finite (ratio))
        return ratio;
    return 1.0;
}

std::complex<double> TargetResponse::bandResponse (const Band& b, const Bin& bin, DesignMode mode) const
{
    const auto t = b.type;

    switch (mode)
    {
        case DesignMode::linear:
            // Linear mode returns the full analogue response, phase included.
            return t <= BT::highCut ? b.analogue.at (bin.f)
                                    : design::analogueBandResponse (sampleRate, t, b.frequency, b.gainDb, b.q, bin.f);

        case DesignMode::correction:
            // High-passes are 0 at 0 Hz in both forms: read their ratio one bin up instead.
            if (bin.f <= 1e-6 && (t == BT::lowCut || t == BT::britHighpass || t == BT::bandPass))
                return correction (b, binAt (designBin, mode));
            return correction (b, bin);

        case DesignMode::cutPart:
        case DesignMode::boostPart:
        {
            // An allpass changes only phase, so it adds nothing to either magnitude part.
            if (t == BT::allpass)
                return 1.0;
            // A split band enters a part only when its exponent there exceeds 1e-12. Other bands
            // enter by their cut or boost flag, so a flat band gives 1 in both parts.
            const bool inPart = mode == DesignMode::cutPart ? (b.isSplit ? b.share > shareFloor : b.isCut)
                                                            : (b.isSplit ? 1.0 - b.share > shareFloor : b.isBoost);
            return inPart ? partMagnitude (b, bin, mode) : 1.0;
        }
    }
    return 1.0;
}

std::complex<double> TargetResponse::passiveResponse (double f, DesignMode mode) const
{
    const auto terms = design::passiveAnalogueTerms (passive, f);
    // This threshold decides whether the low band joins the boosts in the spectral part or stays
    // in the FIR with the high attenuation; each term lands in exactly one part.
    const bool lowBoosts = passive.boostAmount > design::plLowBandThreshold;

    switch (mode)
    {
        case DesignMode::linear:
            return design::passiveAnalogueResponse (passive, f);

        case DesignMode::correction:
        {
            // The section runs as IIR filters in natural phase: the kernel carries only the
            // difference between its analogue form and its digital design.
            const auto digital = design::passiveSectionResponse (passiveDigital, f, sampleRate);
            const auto ratio = design::passiveAnalogueResponse (passive, f) / digital;
            // When the digital response is at or below the floor, or the ratio is not finite, the
            // result falls back to 1.
            return std::abs (digital) > magnitudeFloor && finite (ratio) ? ratio : std::complex<double> (1.0);
        }

        case DesignMode::cutPart:
        {
            std::complex<double> h = terms.highAtten;
            if (! lowBoosts)
                h *= terms.lowBand;
            return h;
        }

        case DesignMode::boostPart:
        {
            std::complex<double> h = terms.amplifierRollOff * terms.highBoost;
            if (lowBoosts)
                h *= terms.lowBand;
            return h;
        }
    }
    return 1.0;
}

// Multiplies the factors of the enabled bands routed to this channel, then the passive section and
// the tilt. channelMode 0 acts on both channels, 1 on channel 0 only and 2 on channel 1 only. The
// tilt is left out of cutPart, so it goes wholly to the spectral part.
std::complex<double> TargetResponse::evaluate (double frequencyHz, DesignMode mode, int channel) const
{
    // A floored 1e-6 Hz still passes bandResponse's 0 Hz test for high-passes.
    const auto f = std::max (frequencyHz, 1e-6);
    const auto bin = binAt (f, mode);
    std::complex<double> h (1.0, 0.0);

    for (const auto& b : bands)
    {
        if (! b.on)
            continue;
        const bool selected =
            b.channelMode == 0 || (b.channelMode == 1 && channel == 0) || (b.channelMode == 2 && channel == 1);
        if (selected)
            h *= bandResponse (b, bin, mode);
    }

    if (pultecOn)
        h *= passiveResponse (f, mode);

    if (tiltOn && mode != DesignMode::cutPart)
        h *= design::analogueBandResponse (sampleRate, BT::tilt, design::globalTiltFrequency, tiltDb, tiltQ, f);

    return h;
}

} // namespace corvo::phase
