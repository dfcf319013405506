#pragma once

#include "Biquad.h"

#include <array>
#include <complex>

/** The passive-style section: a two-band passive program equaliser with an output amplifier,
    modelled by a handful of first- and second-order filters whose amounts, corners, gains and Qs are
    looked up in fitted tables (PassiveTables.h).

    Signal order per sample: low band (x + B LP(fb) x - A LP(fa) x), high boost peak, divider, high cut.
    The amplifier's make-up gain (PL_AMP_GAIN) is a separate smoothed stage of the pipeline and is
    not part of these filters; its gentle top-end roll-off is folded into the high cut.

    Threading: pure functions; call them from any thread.
*/
namespace corvo::design
{

/** The section's controls: five knobs (0 to 10) and three choice indices. Defaults are those of the
    parameters. */
struct PassiveSettings
{
    double lowBoost = 0.0;
    double lowAtten = 0.0;
    double highBoost = 0.0;
    double bandwidth = 5.0; ///< 0 is sharp, 10 broad.
    double highAtten = 0.0;
    int lowFreq = 1; ///< 20, 30, 60, 100 CPS.
    int highFreq = 3; ///< 3, 4, 5, 8, 10, 12, 16 KCS.
    int attenSel = 1; ///< 5, 10, 20 KCS.
};

/** What the tables give for one setting: the model shared by the digital filters, the analogue
    reference and the page. Corners are as looked up (not yet clamped to the sample rate) and the peak Q
    is not yet clamped. */
struct PassiveModel
{
    double boostAmount = 0.0; ///< B, linear.
    double boostCornerHz = 1.0; ///< fb, corner of the boost path's lowpass.
    double attenAmount = 0.0; ///< A, linear.
    double attenCornerHz = 1.0; ///< fa, corner of the attenuation path's lowpass.
    double peakGainDb = 0.0;
    double peakQ = 1.0;
    double peakCentreHz = 1000.0;
    double dividerAmount = 0.0; ///< a of the fitted shelf 1 - a s / (s + wx); 0 or negative.
    double dividerCornerHz = 1000.0;
    double highAttenAmount = 0.0; ///< a of the attenuation shelf; its top level is 1 - a.
    double highAttenCornerHz = 1000.0;
};

/** Looks the setting up in the tables, with the low band's interaction factors and the peak's
    bandwidth factors applied. Knobs that are not numbers read 0 (the bandwidth 5), knobs are held in
    [0, 10] and choice indices are clamped into their lists. */
PassiveModel passiveModel (const PassiveSettings& settings);

/** Filters of one channel, in signal order. */
struct PassiveFilters
{
    BiquadSection boostLowpass; ///< first order, added times B
    BiquadSection attenLowpass; ///< first order, subtracted times A
    BiquadSection highPeak; ///< matched peak
    BiquadSection divider; ///< inverse of the fitted first-order shelf
    BiquadSection highCut; ///< attenuation shelf times the amplifier's roll-off shelf
};

/** Channels the section is designed for (every channel runs the same coefficients). */
constexpr int passiveChannels = 2;

/** The designed section: the low band's amounts and each channel's filters. */
struct PassiveSection
{
    double boostAmount = 0.0; ///< B
    double attenAmount = 0.0; ///< A
    std::array<PassiveFilters, passiveChannels> channels {};
};

/** Low-band corners are kept at or above this (Hz). */
constexpr double plMinLowCornerHz = 5.0;

/** The peak, the divider and the shelves are kept at or above this (Hz). */
constexpr double plMinHighCornerHz = 20.0;

/** Every corner is kept at or below this fraction of the sample rate. */
constexpr double plMaxCornerRatio = 0.45;

/** Bounds of the peak's Q, in the digital design and the analogue form alike. */
constexpr double plMinPeakQ = 0.1;
constexpr double plMaxPeakQ = 5.0;

/** Designs the section for a setting at a sample rate (positive and finite). Writes the amounts and the
    five coefficients of every filter of every channel; the filters' state values are left untouched,
    so moving a knob never resets the running filters. */
void designPassiveSection (const PassiveSettings& settings, double sampleRate, PassiveSection& out);

/** Complex response of a designed section (channel 0's filters) at a frequency: the low band's
    1 + B LP(fb) - A LP(fa) times the three sections after it. Excludes the amplifier's make-up gain. */
std::complex<double> passiveSectionResponse (const PassiveSection& section, double frequencyHz, double sampleRate);

} // namespace corvo::design
