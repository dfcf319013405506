/*
 * Isolates the region a chosen band acts on, so that region can be heard alone. `soloRegionFor`
 * maps a band's type, frequency and Q to a lowpass, highpass or band-pass region.
 * `BandSolo::process` smooths the band's frequency and Q, redesigns fourth-order Butterworth
 * sections for that region every block, and crossfades the filtered signal in or out over 15 ms.
 * `prepare` sets the ramps and clears every section before `process` runs. `held` and `count`
 * record which band the sections currently describe and how many of them run.
 */
#include "dsp/BandSolo.h"

#include "design/BandTypes.h"
#include "dsp/CascadeRunner.h"
#include "dsp/FiniteParameter.h"

#include <algorithm>
#include <cmath>

namespace corvo
{
namespace
{
    // One 15 ms ramp length serves the crossfade weight, the frequency and the Q.
    constexpr double rampSeconds = 0.015;
    constexpr float startFrequencyHz = 1000.0f;
    constexpr float startQ = 0.707f;

    /** The two sections of a fourth-order Butterworth filter: Q = 1 / (2 cos(pi/8)) and
        1 / (2 cos(3 pi/8)). */
    constexpr std::array<double, 2> butterworthQs { 0.5411961, 1.30656296 };

    /** Audition widths in octaves: fixed for the shapes that have no band of their own, and the
        limits that keep any band audible and local. */
    constexpr double wideRegionOctaves = 2.0;
    constexpr double minRegionOctaves = 1.0 / 3.0;
    constexpr double maxRegionOctaves = 4.0;
    constexpr double flatTopWidthScale = 1.41421356;
    constexpr double minFlatTopWidth = 0.5, maxFlatTopWidth = 6.0;

    /** Quarter turn for the equal-power crossfade, in single precision as the weight is. */
    constexpr float quarterTurn = 1.5707964f;

    // These shapes act below their frequency, so their region is everything under it, heard
    // through a lowpass.
    bool listensBelow (int type) noexcept
    {
        using namespace design::BandType;
        return type == lowShelf || type == lowCut || type == passiveLo || type == punchLowShelf ||
               type == britHighpass || type == britLowShelf;
    }

    bool listensAbove (int type) noexcept
    {
        using namespace design::BandType;
        return type == highShelf || type == highCut || type == passiveHiCut || type == punchHighShelf;
    }

    double regionOctaves (int type, double q) noexcept
    {
        using namespace design::BandType;
        if (type == tilt || type == allpass || type == flatTilt)
            return wideRegionOctaves;

        // Q is floored so that 1 / (2 qq) stays bounded.
        const auto qq = std::max (q, design::minDesignQ);
        const auto m = type == flatTop ? std::clamp (flatTopWidthScale / qq, minFlatTopWidth, maxFlatTopWidth) + 1.0
                                       : 2.0 * std::asinh (1.0 / (2.0 * qq)) / std::log (2.0);
        return std::clamp (m, minRegionOctaves, maxRegionOctaves);
    }
} // namespace

SoloRegion soloRegionFor (int type, double frequencyHz, double q, double sampleRate) noexcept
{
    // An out-of-range type is clamped to a valid index before classification.
    const auto t = std::clamp (type, 0, design::BandType::count - 1);
    const auto fc = design::clampDesignFrequency (frequencyHz, sampleRate);

    SoloRegion r;
    if (listensBelow (t))
    {
        r.shape = SoloRegion::Shape::lowpass;
        r.highHz = fc;
    }
    else if (listensAbove (t))
    {
        r.shape = SoloRegion::Shape::highpass;
        r.lowHz = fc;
    }
    else
    {
        // Example: a bell at 1000 Hz with Q 1 gives 2 asinh (0.5) / ln 2 ≈ 1.389 octaves, half ≈
        // 1.618, and a region of about 618 to 1618 Hz.
        const auto half = std::pow (2.0, regionOctaves (t, q) / 2.0);
        r.shape = SoloRegion::Shape::bandPass;
        r.lowHz = design::clampDesignFrequency (fc / half, sampleRate);
        r.highHz = design::clampDesignFrequency (fc * half, sampleRate);
    }
    return r;
}

void BandSolo::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    const auto ramp = (int) std::floor (rampSeconds * sampleRate);
    soloWeight.reset (ramp);
    frequency.reset (ramp);
    quality.reset (ramp);

    held = -1;
    count = 0;
    soloWeight.setCurrentAndTargetValue (0.0f);
    frequency.setCurrentAndTargetValue (startFrequencyHz);
    quality.setCurrentAndTargetValue (startQ);
    for (auto& channel : filters)
        for (auto& s : channel)
            s = design::BiquadSection {};
}

void BandSolo::reset() noexcept
{
    for (auto& channel : filters)
        for (auto& s : channel)
            s.s1 = s.s2 = 0.0;
}

void BandSolo::design (int type) noexcept
{
    const auto region = soloRegionFor (type, frequency.getCurrentValue(), quality.getCurrentValue(), sampleRate);

    // Highpass pair first, then the lowpass pair; a one-sided region uses one pair.
    std::array<design::BiquadSection, maxSections> designed {};
    // A band-pass region fills four sections; a one-sided region fills two.
    int n = 0;
    if (region.shape != SoloRegion::Shape::lowpass)
        for (const auto q : butterworthQs)
            design::designBiquad (design::BiquadType::highpass, region.lowHz, 0.0, q, sampleRate,
                                  designed[(size_t) n++]);
    if (region.shape != SoloRegion::Shape::highpass)
        for (const auto q : butterworthQs)
            design::designBiquad (design::BiquadType::lowpass, region.highHz, 0.0, q, sampleRate,
                                  designed[(size_t) n++]);

    // Only coefficients are copied, so the running states carry across the per-block redesigns;
    // states are cleared only when another band is picked.
    for (auto& channel : filters)
        for (int i = 0; i < n; ++i)
            design::copyCoefficients (designed[(size_t) i], channel[(size_t) i]);
    count = n;
}

void BandSolo::filterInPlace (float* samples, int channel, int numSamples) noexcept
{
    auto& sections = filters[(size_t) channel];
    for (int k = 0; k < numSamples; ++k)
    {
        // The sample is carried in double through all sections, then narrowed once.
        double y = samples[k];
        for (int i = 0; i < count; ++i)
            y = processSample (sections[(size_t) i], y);
        samples[k] = (float) y;
    }
}

void BandSolo::process (float* const* channels, int numChannels, int numSamples, int requestedBand,
                        const ParameterPointers& params) noexcept
{
    // Any index outside 0 to NB - 1, such as -1, ends the solo: the weight ramps to 0 while the
    // sections keep their last design.
    const bool requested = requestedBand >= 0 && requestedBand < NB;
    soloWeight.setTargetValue (requested ? 1.0f : 0.0f);

    if (requested)
    {
        const auto& band = params.bands[(size_t) requestedBand];
        const auto bandFrequency =
            std::max (readFinite (band.freq, defaultBandFrequencies[(size_t) requestedBand]), 20.0f);
        const auto bandQ = std::max (readFinite (band.q, 1.0f), (float) design::minDesignQ);

        // Another band: its region at once, from silence; the weight carries on where it is.
        if (requestedBand != held)
        {
            held = requestedBand;
            frequency.setCurrentAndTargetValue (bandFrequency);
            quality.setCurrentAndTargetValue (bandQ);
            reset();
        }

        // After a band change these targets equal the current values and start no ramp; for the
        // same band, a moved control ramps over 15 ms.
        frequency.setTargetValue (bandFrequency);
        quality.setTargetValue (bandQ);
        frequency.skip (numSamples);
        quality.skip (numSamples);
        // The region is redesigned every block while a band is soloed, whether or not anything
        // moved.
        design (readChoice (band.type, design::BandType::count));
    }

    // Only the first two channels are filtered, since there are section sets for two.
    const auto channelsToRun = std::min (numChannels, 2);

    if (! soloWeight.isSmoothing())
    {
        // At rest, a weight of 1 filters in place and a weight of 0 leaves the audio untouched.
        if (soloWeight.getCurrentValue() >= 1.0f && count > 0)
            for (int c = 0; c < channelsToRun; ++c)
                filterInPlace (channels[c], c, numSamples);
    }
    else
    {
        for (int k = 0; k < numSamples; ++k)
        {
            // Equal-power crossfade: at weight 0.5, a ≈ 0.785 and wet = dry ≈ 0.707, so their
            // squares sum to 1.
            const auto a = soloWeight.getNextValue() * quarterTurn;
            const auto wet = std::sin (a);
            const auto dry = std::cos (a);
            for (int c = 0; c < channelsToRun; ++c)
            {
                double y = channels[c][k];
                for (int i = 0; i < count; ++i)
                    y = processSample (filters[(size_t) c][(size_t) i], y);
                // The right-hand read still sees the dry sample, because the filtered value was
                // built in y.
                channels[c][k] = (float) y * wet + channels[c][k] * dry;
            }
        }
    }

    // Once fully faded out, the band is forgotten, so a later request even for the same band takes
    // the new-band path: the values jump and the states clear.
    if (! soloWeight.isSmoothing() && soloWeight.getCurrentValue() <= 0.0f)
    {
        held = -1;
        count = 0;
    }
}

} // namespace corvo
