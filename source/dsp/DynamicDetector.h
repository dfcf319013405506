#pragma once

#include "design/Biquad.h"

#include <array>

namespace corvo
{

/** What a band's level detector listens to, chosen by the band's type so that it hears the region the
    band acts on. */
namespace DetectorFamily
{
    constexpr int none = -1; ///< the type has no dynamics (cuts, notch, allpass, band pass)
    constexpr int bandPass = 0; ///< bells and the bell-like composites: 0 dB band-pass at the band
    constexpr int lowpass = 1; ///< low shelves: second-order lowpass at the corner
    constexpr int highpass = 2; ///< high shelves: second-order highpass at the corner
    constexpr int broadband = 3; ///< Flat Tilt acts on the whole spectrum: no filter
} // namespace DetectorFamily

/** The detector family of a band type (0 to 20); DetectorFamily::none for any type without dynamics. */
int detectorFamily (int type) noexcept;

/** The band-pass detector's Q for a band: the band's Q (at least 0.1) held to [0.35, 6], so a very
    narrow or very wide band still gets a detector that settles and sees its region. Flat Top derives
    it from its width in octaves instead. */
double detectorQ (int type, double bandQ) noexcept;

/** Soft-knee width in dB for a range of magnitude `rangeMagnitudeDb`: wider knees for larger ranges,
    so a big range eases in rather than jumping at the threshold. */
float softKneeWidthDb (float rangeMagnitudeDb) noexcept;

/** The gain computer: the offset in dB for a detected level and a threshold (both dB) and a range
    (dB, its sign the direction). One dB of offset per dB above the threshold after a quadratic soft
    knee, never more than the range; 0 when the range is below 1e-6 dB. */
float dynamicOffsetDb (float levelDb, float thresholdDb, float rangeDb) noexcept;

/** A band's dynamic settings for one block, read from its parameters (non-finite values replaced by
    their defaults). */
struct DetectorSettings
{
    int type = 0; ///< 0 to 20
    int channelMode = 0; ///< 0 Stereo, 1 Mid, 2 Side
    double frequencyHz = 1000.0; ///< the band's frequency (the detector clamps it)
    double q = 1.0; ///< the band's Q
    double attackMs = 12.4;
    double releaseMs = 128.7;
    float thresholdDb = -60.0f; ///< at -60 (its lowest setting) the threshold follows the programme
    float rangeDb = 0.0f;
};

/** The level detector and gain computer of one dynamic band.

    A filter picks out the band's region (DetectorFamily); the rectified signal goes through a peak
    follower with instant attack and the band's release, then through an attack smoother that falls
    at once. Once per block the smoothed level in dB goes through the gain computer. The threshold is
    either the band's own or, at its lowest setting, a 1.5 s average of the detected level, so the
    band reacts to what stands out of the programme rather than to its overall loudness.

    Threading: audio thread only; nothing here allocates.
*/
class DynamicDetector
{
public:
    /** Lowest level in dB the detector reports; also the meter level of a band that is not dynamic. */
    static constexpr float floorDb = -60.0f;

    /** Clears the filter states, both envelopes and the slow level; the filter design is kept. */
    void clear() noexcept;

    /** clear() and forgets the filter design, so the next block designs it anew (after prepare, a
        phase-mode change or a reset). */
    void invalidate() noexcept;

    /** Designs the filter when the band's frequency, detector Q, the rate, the family or the channel
        mode moved beyond the tolerances; a new family or channel mode also clears the detector, since
        its envelopes and slow level describe another signal. */
    void configure (const DetectorSettings& settings, double sampleRate) noexcept;

    /** Follows the level over one block. `right` is read only when `stereo` is true. A non-finite
        input sample counts as 0. */
    void run (const float* left, const float* right, bool stereo, int numSamples, const DetectorSettings& settings,
              double sampleRate) noexcept;

    /** Once per block, after run(): the level in dB, the slow level, the threshold and the offset. */
    float computeOffset (int numSamples, double sampleRate, const DetectorSettings& settings) noexcept;

    /** A non-finite envelope or slow level (from a corrupted state) is reset before the block. */
    void repairNonFinite() noexcept;

    /** The detected level in dB of the last computeOffset(). */
    float levelDb() const noexcept { return lastLevelDb; }

    /** The slow average of the level (dB) and whether it has started. */
    float slowLevelDb() const noexcept { return slowLevel; }
    bool isSlowLevelValid() const noexcept { return slowLevelValid; }

    /** The family the filter is designed for (DetectorFamily::none before the first design). */
    int family() const noexcept { return keyFamily; }

    const design::BiquadSection& filter (int channel) const noexcept { return filters[(size_t) channel]; }

private:
    template <typename Rectified>
    void follow (int numSamples, double attackCoefficient, double releaseCoefficient, Rectified&& rectified) noexcept;

    std::array<design::BiquadSection, 2> filters {};
    double keyFrequency = 0.0;
    double keyQ = 0.0;
    double keySampleRate = 0.0;
    int keyFamily = DetectorFamily::none;
    int keyChannelMode = -1;

    double peakEnv = 0.0;
    double levelEnv = 0.0;
    float slowLevel = floorDb;
    bool slowLevelValid = false;
    float lastLevelDb = floorDb;
};

} // namespace corvo
