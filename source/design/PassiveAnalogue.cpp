/*
 * Evaluates the passive section's analogue response at one frequency, from a PassiveModel looked
 * up beforehand. passiveAnalogueTerms builds each term separately and leaves a term at 1 when its
 * amount is below its threshold; passiveAnalogueResponse multiplies the terms, and
 * passiveAnalogueDb turns the product into dB, optionally adding the amplifier's make-up gain.
 */
#include "PassiveAnalogue.h"

#include "AnalogueResponse.h"
#include "PassiveTables.h"

#include <algorithm>
#include <cmath>

namespace corvo::design
{
namespace
{
    using Complex = std::complex<double>;

    /** First-order lowpass 1 / (1 + j f / fc). */
    Complex lowpass (double frequencyHz, double cornerHz)
    {
        return 1.0 / Complex (1.0, frequencyHz / cornerHz);
    }
} // namespace

Complex passiveShelfResponse (double frequencyHz, double cornerHz, double amount)
{
    const Complex s (0.0, frequencyHz / cornerHz);
    // With amount 0.3 this gives 1 at 0 Hz, 0.85 - 0.15j at the corner (s = j), and tends to 0.7
    // far above it.
    return 1.0 - amount * s / (1.0 + s);
}

PassiveAnalogueTerms passiveAnalogueTerms (const PassiveModel& m, double frequencyHz)
{
    PassiveAnalogueTerms t;

    t.hasLowBand = m.boostAmount > plLowBandThreshold || m.attenAmount > plLowBandThreshold;
    if (t.hasLowBand)
        t.lowBand = 1.0 + m.boostAmount * lowpass (frequencyHz, m.boostCornerHz) -
                    m.attenAmount * lowpass (frequencyHz, m.attenCornerHz);

    // The roll-off does not depend on the model, so it is present at every setting.
    t.amplifierRollOff = passiveShelfResponse (frequencyHz, PL_AMP_FC, PL_AMP_A);

    t.hasHighBoost = m.peakGainDb > plHighBoostThresholdDb;
    if (t.hasHighBoost)
    {
        // The Q is clamped as in the digital design; the corners are not.
        const auto q = std::clamp (m.peakQ, plMinPeakQ, plMaxPeakQ);
        // The fitted shelf is divided out because the digital design runs its inverse after the
        // peak.
        t.highBoost = analogueBellResponse (m.peakGainDb, q, frequencyHz / m.peakCentreHz) /
                      passiveShelfResponse (frequencyHz, m.dividerCornerHz, m.dividerAmount);
    }

    t.hasHighAtten = m.highAttenAmount > plHighAttenThreshold;
    if (t.hasHighAtten)
        t.highAtten = passiveShelfResponse (frequencyHz, m.highAttenCornerHz, m.highAttenAmount);

    return t;
}

Complex passiveAnalogueResponse (const PassiveModel& model, double frequencyHz)
{
    const auto t = passiveAnalogueTerms (model, frequencyHz);
    return t.lowBand * t.amplifierRollOff * t.highBoost * t.highAtten;
}

double passiveAnalogueDb (const PassiveModel& model, double frequencyHz, bool unityGain)
{
    const auto makeUp = unityGain ? 1.0 : PL_AMP_GAIN;
    // A zero product yields minus infinity dB.
    return 20.0 * std::log10 (makeUp * std::abs (passiveAnalogueResponse (model, frequencyHz)));
}

} // namespace corvo::design
