/*
 * Computes a per-block loudness-match factor. `energy` sums the squares of every sample in 64-bit.
 * `update` compares the processed block's energy with the caller's input energy and moves the
 * stored factor one one-pole step toward the square root of their ratio. `prepare` must run first
 * so that the step size uses the real sample rate.
 */
#include "dsp/AutoGain.h"

#include <algorithm>
#include <cmath>

namespace corvo
{

namespace
{
    constexpr double timeConstantSeconds = 0.1;
    // Processed energy at or below this counts as silence and leaves the factor unchanged, which
    // also keeps the division below away from zero.
    constexpr double silentEnergy = 1.0e-9;
    constexpr float minFactor = 0.25f; // -12 dB
    constexpr float maxFactor = 4.0f; // +12 dB

    template <typename Sample>
    double sumOfSquares (const Sample* const* channels, int numChannels, int numSamples) noexcept
    {
        double sum = 0.0;

        for (int c = 0; c < numChannels; ++c)
            for (int k = 0; k < numSamples; ++k)
            {
                // Widening before squaring makes 32-bit input sum in 64-bit too.
                const auto x = (double) channels[c][k];
                sum += x * x;
            }

        return sum;
    }
} // namespace

void AutoGain::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    value = 1.0f;
}

double AutoGain::energy (const double* const* channels, int numChannels, int numSamples) noexcept
{
    return sumOfSquares (channels, numChannels, numSamples);
}

double AutoGain::energy (const float* const* channels, int numChannels, int numSamples) noexcept
{
    return sumOfSquares (channels, numChannels, numSamples);
}

void AutoGain::update (bool enabled, double inputEnergy, const double* const* work, int numChannels,
                       int numSamples) noexcept
{
    // Switching off jumps the factor to 1 without a ramp, so switching back on starts from unity.
    if (! enabled)
    {
        value = 1.0f;
        return;
    }

    const auto outputEnergy = energy (work, numChannels, numSamples);

    if (outputEnergy <= silentEnergy)
        return;

    // Example: input energy 4 and output energy 1 give a ratio of 2; at 48 kHz a 480-sample block
    // gives step = 1 - exp (-0.1) ≈ 0.095, so a factor of 1 becomes about 1.095.
    const auto ratio = (float) std::sqrt (inputEnergy / outputEnergy);

    if (! std::isfinite (ratio))
        return;

    // One-pole step per block: after T seconds of blocks the factor has covered 1 - exp (-T / 0.1 s) of
    // the way to its target, whatever the block sizes were.
    const auto step = (float) (1.0 - std::exp (-(double) numSamples / (timeConstantSeconds * sampleRate)));
    // Only the target is clamped; the factor moves part of the way from where it stood toward that
    // clamped target.
    value += step * (std::clamp (ratio, minFactor, maxFactor) - value);
}

} // namespace corvo
