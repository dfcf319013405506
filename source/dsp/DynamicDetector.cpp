/*
 * Builds the level detector of one dynamic band and its gain computer. A band type selects a
 * detector family and Q. configure() designs one biquad and copies it into both channel filters,
 * but only when the clamped frequency, Q, rate, family or channel mode moved. run() filters and
 * rectifies each block into a peak follower and an attack smoother. computeOffset() then turns the
 * smoothed level into dB, advances the slow average and feeds dynamicOffsetDb(). Per block the
 * order is configure(), run(), then computeOffset(). The key fields are both the redesign cache
 * and the record of which signal the envelopes describe.
 */
#include "dsp/DynamicDetector.h"

#include "design/BandTypes.h"
#include "design/MathConstants.h"
#include "dsp/CascadeRunner.h"

#include <algorithm>
#include <cmath>

namespace corvo
{
namespace
{
    // Q of a second-order Butterworth, used for the lowpass and highpass detectors.
    constexpr double butterworthQ = 0.70710678;
    constexpr double minBandPassQ = 0.35;
    constexpr double maxBandPassQ = 6.0;

    /** Flat Top's width in octaves comes from its Q as 1.41421356 / Q, held to [0.5, 6]. */
    constexpr double flatTopWidthScale = 1.41421356;
    constexpr double minFlatTopWidth = 0.5;
    constexpr double maxFlatTopWidth = 6.0;

    /** Redesign tolerances of the detector filter. */
    constexpr double frequencyTolerance = 0.001;
    constexpr double qTolerance = 1e-4;
    constexpr double sampleRateTolerance = 1.0;

    /** Time-constant bounds (ms). */
    constexpr double minAttackMs = 0.1, maxAttackMs = 250.0;
    constexpr double minReleaseMs = 5.0, maxReleaseMs = 2500.0;

    /** The automatic threshold follows the level with this time constant (s). */
    constexpr double slowLevelSeconds = 1.5;

    /** A threshold at or below this (or below the -60 dB floor) selects the automatic threshold. */
    constexpr float automaticThresholdDb = -59.5f;

    constexpr float maxRangeDb = 24.0f;
    constexpr float minRangeDb = 1e-6f;
    constexpr double minLevel = 1e-6;

    /** Soft-knee width: quadratic in the range, 3.91 dB at a range of 0 (about 30.8 dB at 24). */
    constexpr float kneeCurvature = 0.04663f;
    constexpr float kneeBaseDb = 3.91f;

    // A NaN or infinite input becomes 0, so one bad sample cannot poison the filter state or the
    // envelopes.
    inline double finiteSample (float x) noexcept
    {
        return std::isfinite (x) ? (double) x : 0.0;
    }

    /** One-pole coefficient of a time constant in ms at a sample rate. */
    double poleFor (double milliseconds, double sampleRate) noexcept
    {
        // e^(-1/N) with N the time constant in samples: 10 ms at 48 kHz is 480 samples, giving
        // about 0.99792.
        return std::exp (-1.0 / (milliseconds * sampleRate * 0.001));
    }

    /** A 0 dB-peak band-pass (Audio EQ Cookbook, constant peak gain), normalised by a0. */
    void designBandPass (double frequency, double q, double sampleRate, design::BiquadSection& s) noexcept
    {
        const auto w = 2.0 * design::pi * frequency / sampleRate;
        const auto alpha = std::sin (w) / (2.0 * q);
        const auto a0 = 1.0 + alpha;
        s.b0 = alpha / a0;
        s.b1 = 0.0;
        // With b1 = 0 and b2 = -b0 the numerator has zeros at DC and Nyquist.
        s.b2 = -s.b0;
        s.a1 = -2.0 * std::cos (w) / a0;
        s.a2 = (1.0 - alpha) / a0;
    }
} // namespace

int detectorFamily (int type) noexcept
{
    using namespace design::BandType;
    switch (type)
    {
        case lowShelf:
        case passiveLo:
        case punchLowShelf:
        case britLowShelf:
            return DetectorFamily::lowpass;
        case highShelf:
        case passiveHiCut:
        case punchHighShelf:
            return DetectorFamily::highpass;
        case flatTilt:
            return DetectorFamily::broadband;
        case bell:
        case tilt:
        case sword:
        case flatTop:
        case passiveHiBoost:
        case punchBell:
        case britBell:
            return DetectorFamily::bandPass;
        default:
            // Any type without a case, out-of-range values included, has no detector.
            return DetectorFamily::none;
    }
}

double detectorQ (int type, double bandQ) noexcept
{
    // The floor at design::minDesignQ keeps a zero or negative Q from dividing by zero below.
    const auto q = std::max (bandQ, design::minDesignQ);
    if (type == design::BandType::flatTop)
    {
        const auto width = std::clamp (flatTopWidthScale / q, minFlatTopWidth, maxFlatTopWidth);
        // Flat Top skips the [0.35, 6] clamp. Q 1 gives a width of 1.414 octaves and 0.5 / 2^0.707
        // = 0.306. The width bounds hold the result between 0.0625 (6 octaves) and about 0.42 (0.5
        // octave).
        return 0.5 / std::pow (2.0, width / 2.0);
    }
    return std::clamp (q, minBandPassQ, maxBandPassQ);
}

float softKneeWidthDb (float rangeMagnitudeDb) noexcept
{
    // A range of 12 dB gives 0.04663 x 144 + 3.91 = 10.62 dB.
    return kneeCurvature * rangeMagnitudeDb * rangeMagnitudeDb + kneeBaseDb;
}

float dynamicOffsetDb (float levelDb, float thresholdDb, float rangeDb) noexcept
{
    const auto range = std::clamp (rangeDb, -maxRangeDb, maxRangeDb);
    const auto magnitude = std::abs (range);
    // The negated test also returns 0 for a NaN range, since std::clamp and std::abs pass NaN
    // through.
    if (! (magnitude >= minRangeDb))
        return 0.0f;

    const auto knee = softKneeWidthDb (magnitude);
    auto over = levelDb - thresholdDb;
    // Below the knee the offset is 0. Inside it, the quadratic rises from 0 at -knee/2 to knee/2
    // at +knee/2 with slope 1 there, meeting the linear part. For a range of 12 dB (knee 10.62) a
    // level right at the threshold gives 5.31^2 / 21.24 = 1.33 dB.
    if (over <= -knee / 2.0f)
        over = 0.0f;
    else if (over < knee / 2.0f)
        over = (over + knee / 2.0f) * (over + knee / 2.0f) / (2.0f * knee);

    const auto offset = std::min (over, magnitude);
    // The capped offset takes the sign of the range.
    return range < 0.0f ? -offset : offset;
}

void DynamicDetector::clear() noexcept
{
    for (auto& f : filters)
        f.s1 = f.s2 = 0.0;
    peakEnv = 0.0;
    levelEnv = 0.0;
    // An invalid slow level makes the next computeOffset() seed it straight from the detected
    // level instead of easing from -60 dB.
    slowLevel = floorDb;
    slowLevelValid = false;
    lastLevelDb = floorDb;
}

void DynamicDetector::invalidate() noexcept
{
    clear();
    // Zero keys, family none and mode -1 match no real settings, so the next configure() designs
    // anew. Its own clear() is skipped because keyFamily is none.
    keyFrequency = keyQ = keySampleRate = 0.0;
    keyFamily = DetectorFamily::none;
    keyChannelMode = -1;
}

void DynamicDetector::repairNonFinite() noexcept
{
    // Filter states are not checked here, only the envelopes and the slow level.
    if (! std::isfinite (peakEnv))
        peakEnv = 0.0;
    if (! std::isfinite (levelEnv))
        levelEnv = 0.0;
    if (! std::isfinite (slowLevel))
    {
        slowLevel = floorDb;
        slowLevelValid = false;
    }
}

void DynamicDetector::configure (const DetectorSettings& settings, double sampleRate) noexcept
{
    const auto family = detectorFamily (settings.type);
    // Out-of-range modes are held to Stereo (0) or Side (2).
    const auto channelMode = std::clamp (settings.channelMode, 0, 2);
    const auto frequency = design::clampDesignFrequency (settings.frequencyHz, sampleRate);
    const auto q = detectorQ (settings.type, settings.q);

    const bool routingChanged = family != keyFamily || channelMode != keyChannelMode;
    const bool moved = std::abs (frequency - keyFrequency) > frequencyTolerance || std::abs (q - keyQ) > qTolerance ||
                       std::abs (sampleRate - keySampleRate) > sampleRateTolerance;

    // The tolerances keep tiny parameter drift from redesigning every block. With nothing moved,
    // the filters run on with their coefficients and state untouched.
    if (! routingChanged && ! moved)
        return;

    // Envelopes and the slow level of another region or another channel mix would make the first
    // blocks of the new one jump.
    if (routingChanged && keyFamily != DetectorFamily::none && keyChannelMode >= 0)
        clear();

    // Broadband and none take none of the design branches below.
    design::BiquadSection designed;
    if (family == DetectorFamily::lowpass)
        design::designBiquad (design::BiquadType::lowpass, frequency, 0.0, butterworthQ, sampleRate, designed);
    else if (family == DetectorFamily::highpass)
        design::designBiquad (design::BiquadType::highpass, frequency, 0.0, butterworthQ, sampleRate, designed);
    else if (family == DetectorFamily::bandPass)
        designBandPass (frequency, q, sampleRate, designed);

    // Both filters share one design; filter 1 is read only in stereo input with Stereo mode.
    for (auto& f : filters)
        design::copyCoefficients (designed, f);

    // The clamped values are stored, so the next comparison is made on the same scale.
    keyFrequency = frequency;
    keyQ = q;
    keySampleRate = sampleRate;
    keyFamily = family;
    keyChannelMode = channelMode;
}

// The peak rises at once and falls by releaseStep of the gap per sample. With a release
// coefficient of 0.999, a peak of 1 and an input of 0, it falls to 0.999. The level then chases
// the peak upward by attackStep of the gap per sample and drops to it at once.
template <typename Rectified>
void DynamicDetector::follow (int numSamples, double attackCoefficient, double releaseCoefficient,
                              Rectified&& rectified) noexcept
{
    auto peak = peakEnv;
    auto level = levelEnv;
    const auto releaseStep = 1.0 - releaseCoefficient;
    const auto attackStep = 1.0 - attackCoefficient;

    for (int k = 0; k < numSamples; ++k)
    {
        auto r = rectified (k);
        if (r < peak)
            r = peak + (r - peak) * releaseStep;
        peak = r;

        if (r > level)
            level += (r - level) * attackStep;
        else
            level = r;
    }

    peakEnv = peak;
    levelEnv = level;
}

void DynamicDetector::run (const float* left, const float* right, bool stereo, int numSamples,
                           const DetectorSettings& settings, double sampleRate) noexcept
{
    // Time constants are clamped before the pole, so 0 ms or absurd values still give a
    // coefficient in (0, 1).
    const auto attack = poleFor (std::clamp (settings.attackMs, minAttackMs, maxAttackMs), sampleRate);
    const auto release = poleFor (std::clamp (settings.releaseMs, minReleaseMs, maxReleaseMs), sampleRate);
    // Every family but broadband runs the filter, none included.
    const bool filtered = keyFamily != DetectorFamily::broadband;
    auto& f0 = filters[0];
    auto& f1 = filters[1];

    // Mono input uses only the left channel and filter 0.
    if (! stereo)
    {
        if (filtered)
            follow (numSamples, attack, release,
                    [&] (int k) { return std::abs (processSample (f0, finiteSample (left[k]))); });
        else
            follow (numSamples, attack, release, [&] (int k) { return std::abs (finiteSample (left[k])); });
        return;
    }

    // The clamp treats modes below 0 as Stereo. The sign test below reads the raw mode, so modes
    // above 2 act as Side.
    switch (std::clamp (settings.channelMode, 0, 2))
    {
        case 1:
        case 2:
        {
            // Mid or side of the pair, then the one filter.
            const double sign = settings.channelMode == 1 ? 1.0 : -1.0;
            // Mid is (L + R) / 2 and Side is (L - R) / 2.
            auto mixed = [&] (int k) { return (finiteSample (left[k]) + sign * finiteSample (right[k])) * 0.5; };
            if (filtered)
                follow (numSamples, attack, release, [&] (int k) { return std::abs (processSample (f0, mixed (k))); });
            else
                follow (numSamples, attack, release, [&] (int k) { return std::abs (mixed (k)); });
            break;
        }
        default:
            // Stereo: each channel through its own filter, the louder one counts.
            if (filtered)
                follow (numSamples, attack, release,
                        [&] (int k)
                        {
                            // Both filters advance on every sample, so each keeps its own state
                            // whichever channel is louder.
                            return std::max (std::abs (processSample (f0, finiteSample (left[k]))),
                                             std::abs (processSample (f1, finiteSample (right[k]))));
                        });
            else
                follow (numSamples, attack, release,
                        [&] (int k)
                        { return std::max (std::abs (finiteSample (left[k])), std::abs (finiteSample (right[k]))); });
            break;
    }
}

float DynamicDetector::computeOffset (int numSamples, double sampleRate, const DetectorSettings& settings) noexcept
{
    // The 1e-6 floor bounds levelDb at -120 dB, below floorDb. The floor is not applied here.
    const auto levelDb = (float) (20.0 * std::log10 (std::max (levelEnv, minLevel)));
    lastLevelDb = levelDb;

    // A non-finite level leaves the slow level as it was.
    if (std::isfinite (levelDb))
    {
        if (slowLevelValid)
        {
            // The weight is per block: 512 samples at 48 kHz give 1 - w = 0.0071, so each block
            // closes 0.7% of the gap.
            const auto w = (float) std::exp (-(double) numSamples / (slowLevelSeconds * sampleRate));
            slowLevel += (levelDb - slowLevel) * (1.0f - w);
        }
        else
        {
            slowLevel = levelDb;
            slowLevelValid = true;
        }
    }

    const auto t = settings.thresholdDb;
    // Thresholds below -60 dB or at most -59.5 dB select automatic mode. Thresholds above 0 dB
    // count as 0 dB.
    const bool automatic = t < floorDb || std::min (t, 0.0f) <= automaticThresholdDb;
    // The automatic threshold is the slow level held to [-60, 0] dB.
    const auto threshold = automatic ? std::clamp (slowLevel, floorDb, 0.0f) : std::min (t, 0.0f);

    return dynamicOffsetDb (levelDb, threshold, settings.rangeDb);
}

} // namespace corvo
