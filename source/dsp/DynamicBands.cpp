/*
 * Reads each EQ band's dynamic parameters and runs its level detector once per block, publishing
 * the resulting gain offset and detector level into one array of relaxed atomics.
 * runDynamicDetectors decides for each band whether it is dynamic. For a dynamic band it repairs,
 * configures and runs the detector, then stores the offset and level through setMeters. gainDb,
 * levelDb and anyOffset read that same array. The anyDetectorRunning flag lets a block with no
 * dynamic band clear the detectors once rather than on every block.
 */
#include "dsp/DynamicBands.h"

#include "design/BandTypes.h"
#include "dsp/FiniteParameter.h"

#include <cmath>

namespace corvo
{
namespace
{
    /** Parameter defaults a corrupt value reads as. */
    constexpr float defaultQ = 1.0f;
    constexpr float defaultThresholdDb = -60.0f;
    constexpr float defaultAttackMs = 12.4f;
    constexpr float defaultReleaseMs = 128.7f;
    constexpr float defaultRangeDb = 0.0f;
    constexpr int channelModes = 3;
} // namespace

bool isDynamicBand (const EqBandParameters& band) noexcept
{
    // Range counts by magnitude, so -3 dB qualifies like +3 dB while exactly 0.05 dB does not; the
    // on switch is checked first and short-circuits the rest.
    return readSwitch (band.on) && std::abs (readValue (band.dynRange)) > minDynamicRangeDb &&
           design::hasGain (readChoice (band.type, design::BandType::count));
}

DetectorSettings readDetectorSettings (const EqBandParameters& band, int index) noexcept
{
    DetectorSettings s;
    s.type = readChoice (band.type, design::BandType::count);
    s.channelMode = readChoice (band.chan, channelModes);
    // index must lie in [0, NB), because it picks the band's own default frequency from the table.
    s.frequencyHz = readFinite (band.freq, defaultBandFrequencies[(size_t) index]);
    s.q = readFinite (band.q, defaultQ);
    s.attackMs = readFinite (band.dynAtk, defaultAttackMs);
    s.releaseMs = readFinite (band.dynRel, defaultReleaseMs);
    s.thresholdDb = readFinite (band.dynThr, defaultThresholdDb);
    s.rangeDb = readFinite (band.dynRange, defaultRangeDb);
    return s;
}

void DynamicBands::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // clear also sets anyDetectorRunning to false, so a later block with no dynamic band skips its
    // clearing pass.
    clear();
}

void DynamicBands::clear() noexcept
{
    for (int j = 0; j < NB; ++j)
    {
        detectors[(size_t) j].invalidate();
        setMeters (j, 0.0f, DynamicDetector::floorDb);
    }
    anyDetectorRunning = false;
}

void DynamicBands::reset() noexcept
{
    for (int j = 0; j < NB; ++j)
    {
        detectors[(size_t) j].clear();
        // Only the offset half is zeroed here; the level at NB + band keeps its last value.
        meters[(size_t) j].store (0.0f, std::memory_order_relaxed);
    }
}

void DynamicBands::setMeters (int band, float offsetDb, float levelDb) noexcept
{
    meters[(size_t) band].store (offsetDb, std::memory_order_relaxed);
    // Offsets fill the first NB slots and levels the next NB: band 3 writes meters[3] and
    // meters[NB + 3].
    meters[(size_t) (NB + band)].store (levelDb, std::memory_order_relaxed);
}

bool DynamicBands::anyOffset() const noexcept
{
    // An exact comparison works because static and cleared bands always have exactly 0 written as
    // their offset.
    for (int j = 0; j < NB; ++j)
        if (gainDb (j) != 0.0f)
            return true;
    return false;
}

void DynamicBands::runDynamicDetectors (const ParameterPointers& params, const float* left, const float* right,
                                        bool stereo, int numSamples) noexcept
{
    bool anyDynamic = false;
    for (const auto& band : params.bands)
        anyDynamic = anyDynamic || isDynamicBand (band);

    // Nothing to follow: every detector rests cleared (once), so a band made dynamic later starts
    // from silence and a fresh slow level.
    if (! anyDynamic)
    {
        // The flag starts true, so the first block with no dynamic band after construction still
        // clears everything once.
        if (anyDetectorRunning)
        {
            for (int j = 0; j < NB; ++j)
            {
                detectors[(size_t) j].clear();
                setMeters (j, 0.0f, DynamicDetector::floorDb);
            }
            anyDetectorRunning = false;
        }
        return;
    }

    anyDetectorRunning = true;
    for (int j = 0; j < NB; ++j)
    {
        const auto& band = params.bands[(size_t) j];
        auto& detector = detectors[(size_t) j];

        // In a block where some bands are dynamic, each static band is cleared on every block, not
        // only once.
        if (! isDynamicBand (band))
        {
            detector.clear();
            setMeters (j, 0.0f, DynamicDetector::floorDb);
            continue;
        }

        const auto settings = readDetectorSettings (band, j);
        // Repair comes before configure and run so neither starts from a non-finite state, and the
        // offset is taken only after this block's samples have been run.
        detector.repairNonFinite();
        detector.configure (settings, sampleRate);
        detector.run (left, right, stereo, numSamples, settings, sampleRate);
        const auto offset = detector.computeOffset (numSamples, sampleRate, settings);
        setMeters (j, offset, detector.levelDb());
    }
}

} // namespace corvo
