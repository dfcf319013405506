#pragma once

#include "design/Biquad.h"
#include "dsp/BandSmoothing.h"

#include <array>

namespace corvo
{

/** What one block asks of one band: its settings, already clamped, and its dynamic offset. */
struct BandRequest
{
    bool active = false;
    int type = 0; ///< 0 to 20
    int slope = 0; ///< 0 to 9
    int channelMode = 0; ///< 0 Stereo, 1 Mid, 2 Side
    float frequencyHz = 1000.0f; ///< at least 20 Hz
    float gainDb = 0.0f;
    float q = 1.0f; ///< at least 0.1
    float dynamicOffsetDb = 0.0f;
};

/** Block-wide values every band's update shares. */
struct BandBlock
{
    double sampleRate = 44100.0;
    double amountFactor = 1.0; ///< the global amount as a factor, 0 to 2
    bool amountMoving = false; ///< the amount moved during this block
    int numSamples = 0;
};

/** The static gain of a design (smoothed gain times the amount) is held within +/- this (dB). */
constexpr double maxStaticGainDb = 24.0;

/** Static gain plus a dynamic offset is held within +/- this (dB). */
constexpr double maxDynamicGainDb = 42.0;

/** A dynamic offset that moved by more than this since the last design triggers a redesign (dB). */
constexpr float offsetRedesignStepDb = 0.01f;

/** The design gain of a band: the static gain held to +/-24 dB first, so the amount can never push a
    band beyond it, then the dynamic offset added and the sum held to +/-42 dB. */
double bandDesignGainDb (double staticGainDb, double offsetDb) noexcept;

/** One EQ band on the audio thread: its two channels' section cascades (sharing one section count),
    its smoothers, and what it was last designed with.

    Once per block `update` moves the smoothers toward the request, fades a band of a gain type in from
    0 dB when it is switched on and out to 0 dB when it is switched off, removes other types at once,
    and redesigns the cascades only while something moves. A redesign writes coefficients only: the
    running states survive, so moving a control never restarts the filter.

    Threading: prepare on the host thread while no audio runs; everything else on the audio thread.
    Nothing here allocates.
*/
class BandFilter
{
public:
    /** Jumps the smoothers to `settings` without a ramp, clears every state and forgets the last
        design (no sections, type and channel mode -1, no offset). A band that is on at the first
        update after this starts at its gain instead of fading in: the host set it before audio
        began, so the audio begins with it. */
    void prepare (int rampSamples, const BandRequest& settings) noexcept;

    /** Clears the state values of all 16 sections of both channels; designs are kept. */
    void reset() noexcept;

    /** One block's update: smoothing, fade-in, fade-out and redesign. */
    void update (const BandRequest& request, const BandBlock& block) noexcept;

    /** The cascade run on channel 0 (also Mid and Side) or channel 1. */
    design::SectionCascade& cascade (int channel) noexcept { return cascades[(size_t) channel]; }
    const design::SectionCascade& cascade (int channel) const noexcept { return cascades[(size_t) channel]; }

    /** Sections in use; 0 when the band does nothing. */
    int sectionCount() const noexcept { return count; }

    /** The dynamic offset the current design carries (dB). */
    float lastAppliedOffsetDb() const noexcept { return lastOffsetDb; }

    /** Type and slope of the last design; type -1 before the first. */
    int lastDesignedType() const noexcept { return lastType; }
    int lastDesignedSlope() const noexcept { return lastSlope; }

    /** The channel mode of the last update; -1 before the first. */
    int lastChannelMode() const noexcept { return lastChannel; }

    /** True while the band still moves: a smoother ramping, or a band switched off that still has
        sections (fading out, or about to be removed). */
    bool isSettling() const noexcept { return smoothers.isRamping() || (! previouslyActive && count > 0); }

    /** Whether the band was active in the last update. */
    bool wasActive() const noexcept { return previouslyActive; }

    const BandSmoothing& smoothing() const noexcept { return smoothers; }

private:
    void updateActive (const BandRequest& request, const BandBlock& block) noexcept;
    void updateInactive (const BandRequest& request, const BandBlock& block) noexcept;
    bool offsetCallsForRedesign (float offsetDb) const noexcept;
    double staticGainDb (int type, const BandBlock& block) const noexcept;
    void redesign (int type, int slope, float offsetDb, const BandBlock& block) noexcept;
    void clearStates (int fromSection) noexcept;

    std::array<design::SectionCascade, 2> cascades {};
    int count = 0;
    BandSmoothing smoothers;
    int lastType = -1;
    int lastSlope = 0;
    int lastChannel = -1;
    float lastOffsetDb = 0.0f;
    bool previouslyActive = false;
    bool firstUpdateSincePrepare = true;
};

} // namespace corvo
