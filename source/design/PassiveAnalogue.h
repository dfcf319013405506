#pragma once

#include "PassiveSection.h"

#include <complex>

/** The analogue (s-domain) form of the passive-style section: the reference the FIR worker samples
    for its kernels and the curve the page draws (its `pultecMag` is passiveAnalogueDb).

    It uses the model's corners as looked up, without the sample-rate limits of the digital design, and
    the peak's Q clamped to [0.1, 5] as in the digital design.

    Threading: pure functions; call them from any thread.
*/
namespace corvo::design
{

/** The low band counts only when B or A exceeds this. */
constexpr double plLowBandThreshold = 1e-4;

/** The high boost (peak and divider) counts only when the peak gain exceeds this (dB). */
constexpr double plHighBoostThresholdDb = 0.01;

/** The high attenuation shelf counts only when its amount exceeds this. */
constexpr double plHighAttenThreshold = 1e-4;

/** The terms of the analogue form at one frequency, each 1 when it does not count. The FIR worker
    splits them between its cut and boost kernels, so they are kept apart here. */
struct PassiveAnalogueTerms
{
    /** 1 + B / (1 + j f / fb) - A / (1 + j f / fa). */
    std::complex<double> lowBand { 1.0 };
    /** The amplifier's roll-off shelf, 1 - PL_AMP_A (j f / PL_AMP_FC) / (1 + j f / PL_AMP_FC); always present. */
    std::complex<double> amplifierRollOff { 1.0 };
    /** The analogue bell of the peak divided by the fitted shelf 1 - a (j f / fx) / (1 + j f / fx). */
    std::complex<double> highBoost { 1.0 };
    /** 1 - aH (j f / fcH) / (1 + j f / fcH). */
    std::complex<double> highAtten { 1.0 };

    bool hasLowBand = false;
    bool hasHighBoost = false;
    bool hasHighAtten = false;
};

/** The first-order high cut 1 - amount (j f / fc) / (1 + j f / fc): unity at 0 Hz, 1 - amount far above fc. */
std::complex<double> passiveShelfResponse (double frequencyHz, double cornerHz, double amount);

/** Every term of the analogue form of `model` at a frequency. */
PassiveAnalogueTerms passiveAnalogueTerms (const PassiveModel& model, double frequencyHz);

/** The product of every term: the analogue section without the amplifier's make-up gain, which the
    pipeline applies as a stage of its own. */
std::complex<double> passiveAnalogueResponse (const PassiveModel& model, double frequencyHz);

/** The level in dB the display draws: the analogue section plus the amplifier's make-up gain
    (20 log10 PL_AMP_GAIN) unless the unity-gain switch is on. */
double passiveAnalogueDb (const PassiveModel& model, double frequencyHz, bool unityGain);

} // namespace corvo::design
