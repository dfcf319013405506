/*
 * Builds Silk's per-rate coefficients and runs one sample at a time through its chain: an envelope
 * follower, a compressor gain, a soft limiter, a lowpass and a DC blocker. make is called with the
 * processing rate and a depth's constants. process then updates the envelope, filter and blocker
 * memories held in SilkState on each call.
 */
#include "dsp/SilkChain.h"

#include "design/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace corvo
{

namespace
{
    constexpr double twoPi = 2.0 * design::pi;

    constexpr double attackSeconds = 0.003699257389203463;
    constexpr double releaseSeconds = 0.016009932523465782;

    using SilkCurve::ceiling;
    using SilkCurve::kneeExponent;
    using SilkCurve::kneeRoot;
    using SilkCurve::ratioExponent;
    using SilkCurve::threshold;

    constexpr double lowpassHz = 6000.803843316272;
    constexpr double maxLowpassRatio = 0.45;
    /** Audio EQ Cookbook alpha = sin (w) / (2 Q) with 2 Q = 1.4094 (Q about 0.705). */
    constexpr double lowpassTwoQ = 1.4094441445813723;

    /** 2 pi x 28.7 Hz: the DC blocker's corner. */
    constexpr double dcBlockerRadians = 180.35628874795034;
} // namespace

SilkCoefficients SilkCoefficients::make (double sampleRate, const SatModeParams& mode) noexcept
{
    SilkCoefficients c;
    // One-pole step weight 1 - exp (-1 / (fs t)): at 48 kHz the attack gives fs t ≈ 177.6, so a
    // weight of about 0.0056 per sample.
    c.attack = 1.0 - std::exp (-1.0 / (sampleRate * attackSeconds));
    c.release = 1.0 - std::exp (-1.0 / (sampleRate * releaseSeconds));
    c.inputGain = std::pow (10.0, mode.silkInputDb / 20.0);
    c.scale = mode.silkScale;

    // Audio EQ Cookbook lowpass.
    const auto w = twoPi * std::min (maxLowpassRatio * sampleRate, lowpassHz) / sampleRate;
    // The cutoff is clamped to 0.45 fs so that w stays below pi; at 11025 Hz it becomes 4961 Hz
    // instead of 6000.8 Hz.
    const auto cosw = std::cos (w);
    const auto alpha = std::sin (w) / lowpassTwoQ;
    const auto a0 = 1.0 + alpha;
    c.b0 = (1.0 - cosw) * 0.5 / a0;
    c.b1 = (1.0 - cosw) / a0;
    c.b2 = c.b0;
    c.a1 = -2.0 * cosw / a0;
    c.a2 = (1.0 - alpha) / a0;

    c.dcPole = std::exp (-dcBlockerRadians / sampleRate);
    // (p + 1) / 2 gives the blocker g (1 - z^-1) / (1 - p z^-1) a gain of exactly 1 at Nyquist.
    c.dcGain = (c.dcPole + 1.0) * 0.5;

    // Logarithms cached for SilkLanes' log-domain path.
    c.logDrive = std::log (c.inputGain * c.scale);
    c.logCeiling = std::log (ceiling);
    c.logThreshold = std::log (threshold);
    c.inverseScale = 1.0 / c.scale;
    return c;
}

bool SilkState::isFinite() const noexcept
{
    return std::isfinite (envelope) && std::isfinite (s1) && std::isfinite (s2) && std::isfinite (previousLowpass) &&
           std::isfinite (previousOutput);
}

double SilkState::process (double y, const SilkCoefficients& c) noexcept
{
    const auto level = std::abs (y);
    // The attack weight applies while the level rises, the release weight while it falls.
    envelope += (level - envelope) * (level > envelope ? c.attack : c.release);

    // Powers as exp (b log a): the same values to rounding, at about two thirds of std::pow's cost.
    auto gain = c.inputGain;
    // Only above the threshold: an envelope of 2 T scales the gain by 0.5^0.7498 ≈ 0.595.
    if (envelope > threshold)
        gain *= std::exp (ratioExponent * std::log (threshold / envelope));

    const auto v = gain * c.scale * y;
    const auto magnitude = std::abs (v);
    // A zero sample skips the logarithm chain and gives 0.
    const auto limited =
        magnitude > 0.0
            ? v / std::exp (kneeRoot * std::log (1.0 + std::exp (kneeExponent * std::log (magnitude / ceiling)))) /
                  c.scale
            : 0.0;

    const auto lowpassed = c.b0 * limited + s1;
    s1 = c.b1 * limited - c.a1 * lowpassed + s2;
    s2 = c.b2 * limited - c.a2 * lowpassed;

    // DC blocker on the lowpassed value, using the previous lowpass output and its own previous
    // output.
    const auto out = (lowpassed - previousLowpass) * c.dcGain + c.dcPole * previousOutput;
    previousLowpass = lowpassed;
    previousOutput = out;
    return out;
}

} // namespace corvo
