#include "dsp/AmplifierStage.h"

#include "dsp/AmplifierHarmonics.h"

#include <algorithm>
#include <cmath>

namespace corvo
{

namespace
{
    constexpr double gainRampSeconds = 0.03;
    constexpr double dcBlockerHz = 5.0;
    constexpr int maxChannels = 2;

    /** 2x: one half-band equiripple stage, transition width 0.05 up and 0.06 down, stop band -90 dB up and
        -75 dB down (the framework's maximum-quality figures for a first stage); latency not rounded. */
    const std::vector<HalfBandStageSpec> oversamplingStages { { 0.05f, -90.0f, 0.06f, -75.0f } };

    /** How far the gain is towards the amplifier's full gain: 0 at unity, 1 at PL_AMP_GAIN. */
    double harmonicAmount (float gain) noexcept
    {
        return std::clamp (((double) gain - 1.0) / (design::PL_AMP_GAIN - 1.0), 0.0, 1.0);
    }
} // namespace

void AmplifierStage::prepare (double sampleRate, int maximumBlockSize, bool unityGain, SimdPath path)
{
    maximumBlock = std::max (1, maximumBlockSize);

    gain.reset ((int) std::floor (sampleRate * gainRampSeconds));
    gain.setCurrentAndTargetValue (unityGain ? 1.0f : fullGain);
    gainBuffer.assign ((size_t) maximumBlock, 1.0f);

    oversampler.prepare (oversamplingStages, maximumBlock, false, path);

    harmonics.setSize (maxChannels, maximumBlock);
    harmonics.clear();

    // One-pole DC blocker y = p y' + x - x' with its corner at 5 Hz.
    dcPole = std::exp (-juce::MathConstants<double>::twoPi * dcBlockerHz / sampleRate);
    dcState = {};
    harmonicPathRunning = false;
}

void AmplifierStage::reset() noexcept
{
    oversampler.reset();

    dcState = {};
    harmonicPathRunning = false;
}

double AmplifierStage::getHarmonicDelay() const noexcept
{
    return oversampler.latency();
}

void AmplifierStage::process (double* const* work, int numChannels, int numSamples, bool engaged,
                              bool unityGain) noexcept
{
    const auto channels = std::min (numChannels, maxChannels);

    if (maximumBlock == 0 || channels < 1)
        return;

    for (int start = 0; start < numSamples; start += maximumBlock)
    {
        std::array<double*, maxChannels> piece {};

        for (int c = 0; c < channels; ++c)
            piece[(size_t) c] = work[c] + start;

        processPiece (piece.data(), channels, std::min (maximumBlock, numSamples - start), engaged, unityGain);
    }
}

void AmplifierStage::processPiece (double* const* work, int numChannels, int numSamples, bool engaged,
                                   bool unityGain) noexcept
{
    if (! engaged && ! gain.isSmoothing() && gain.getCurrentValue() == 1.0f && ! harmonicPathRunning)
        return;

    if (engaged)
        gain.setTargetValue (unityGain ? 1.0f : fullGain);
    else
        gain.setCurrentAndTargetValue (1.0f);

    const auto gainApplies = gain.isSmoothing() || gain.getCurrentValue() != 1.0f;

    // Engaged without unity gain, the gain never rests at 1; with unity gain the path runs only until
    // the gain has come down to 1.
    const auto pathWanted = engaged && gainApplies;

    if (pathWanted != harmonicPathRunning)
    {
        oversampler.reset();
        dcState = {};
        harmonicPathRunning = pathWanted;
    }

    if (! gainApplies)
        return;

    fillGainBuffer (numSamples);

    if (pathWanted)
    {
        // The harmonic path reads the signal before the gain; a mono signal feeds both channels.
        std::copy (work[0], work[0] + numSamples, harmonics.getWritePointer (0));
        std::copy (work[numChannels - 1], work[numChannels - 1] + numSamples, harmonics.getWritePointer (1));
    }

    for (int c = 0; c < numChannels; ++c)
        for (int k = 0; k < numSamples; ++k)
            work[c][k] *= (double) gainBuffer[(size_t) k];

    if (pathWanted)
        runHarmonicPath (work, numChannels, numSamples);
}

void AmplifierStage::fillGainBuffer (int numSamples) noexcept
{
    for (int k = 0; k < numSamples; ++k)
        gainBuffer[(size_t) k] = gain.getNextValue();
}

void AmplifierStage::runHarmonicPath (double* const* work, int numChannels, int numSamples) noexcept
{
    auto* const* path = harmonics.getArrayOfWritePointers();
    auto* x = oversampler.processUp (path, maxChannels, numSamples);
    const auto factor = oversampler.factor();

    // The 2x frames come interleaved: left and right of each frame side by side.
    for (int k = 0; k < numSamples; ++k)
    {
        const auto amount = harmonicAmount (gainBuffer[(size_t) k]);

        for (int j = maxChannels * k * factor; j < maxChannels * (k + 1) * factor; ++j)
            x[j] = amount * amplifierHarmonics::shape (x[j]);
    }

    oversampler.processDown (path, maxChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* h = harmonics.getReadPointer (c);
        auto& state = dcState[(size_t) c];

        for (int k = 0; k < numSamples; ++k)
        {
            const auto y = dcPole * state.previousOutput + (h[k] - state.previousInput);
            state.previousInput = h[k];
            state.previousOutput = y;
            work[c][k] += y;
        }
    }
}

} // namespace corvo
