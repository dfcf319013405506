#include "dsp/AirStage.h"

#include <algorithm>
#include <cmath>

namespace corvo
{

namespace
{
    constexpr double levelRampSeconds = 0.02;
    constexpr double percent = 0.01;
    constexpr int maxChannels = 2;

    /** Levels (as fractions) below this are treated as off: 0.01 %. */
    constexpr double silentLevel = 1.0e-4;

    /** Tone frequencies by index: "Sheen 12k", "Air 20k", "Silk 32k". */
    constexpr std::array<double, 3> toneHz { 12000.0, 20000.0, 32000.0 };

    /** Keeps the corner clear of Nyquist, where the prewarped design would blow up. */
    constexpr double maxCornerRatio = 0.45;

    /** Bilinear first-order high-pass s / (s + wc), prewarped at the corner:
        H(z) = c1 (1 - z^-1) / (1 - c2 z^-1), k = tan (pi fc / fs). */
    struct Highpass
    {
        double c1, c2;
    };

    Highpass highpassFor (double cornerHz, double rate) noexcept
    {
        const auto k = std::tan (juce::MathConstants<double>::pi * cornerHz / rate);
        return { 1.0 / (1.0 + k), (1.0 - k) / (1.0 + k) };
    }
} // namespace

void AirStage::prepare (double newSampleRate, float levelPercent)
{
    sampleRate = newSampleRate;
    level.reset ((int) std::floor (sampleRate * levelRampSeconds));
    level.setCurrentAndTargetValue (levelPercent);
    reset();
}

void AirStage::reset() noexcept
{
    state = {};
}

double AirStage::cornerFrequency (int tone, double rate) noexcept
{
    const auto index = (size_t) std::clamp (tone, 0, (int) toneHz.size() - 1);
    return std::min (maxCornerRatio * rate, toneHz[index]);
}

design::BiquadSection AirStage::equivalentSection (float levelPercent, int tone, double rate) noexcept
{
    const auto amount = (double) levelPercent * percent;
    const auto [c1, c2] = highpassFor (cornerFrequency (tone, rate), rate);

    design::BiquadSection section;
    section.b0 = 1.0 + amount * c1;
    section.b1 = -c2 - amount * c1;
    section.a1 = -c2;
    return section;
}

bool AirStage::isSilent() const noexcept
{
    return ! level.isSmoothing() && std::abs ((double) level.getCurrentValue() * percent) < silentLevel;
}

void AirStage::process (double* const* work, int numChannels, int numSamples, float levelPercent, int tone) noexcept
{
    level.setTargetValue (levelPercent);

    if (isSilent())
        return;

    const auto [c1, c2] = highpassFor (cornerFrequency (tone, sampleRate), sampleRate);
    const auto channels = std::clamp (numChannels, 0, maxChannels);

    for (int n = 0; n < numSamples; ++n)
    {
        const auto amount = (double) level.getNextValue() * percent;

        for (int c = 0; c < channels; ++c)
        {
            auto& s = state[(size_t) c];
            const auto x = work[c][n];
            const auto hp = (x - s.previousInput) * c1 + c2 * s.previousOutput;
            s.previousInput = x;
            s.previousOutput = hp;
            work[c][n] = x + amount * hp;
        }
    }

    if (isSilent())
        reset();
}

} // namespace corvo
