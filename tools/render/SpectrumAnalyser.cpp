#include "SpectrumAnalyser.h"

#include <fftw3.h>

#include <cmath>
#include <new>
#include <type_traits>

namespace corvo::render
{

namespace
{
    constexpr double referenceRate = 48000.0;
    constexpr int referenceFftSize = 8192; ///< 5.86 Hz bins at 48 kHz: 20 Hz and 25 Hz fall apart
    constexpr int smallestFftSize = 256;

    /** Periodic ("DFT-even") Hann window of `length` points: its sum is exactly length / 2. A
        one-point frame keeps its sample, since the window's only point would be 0. */
    std::vector<double> hannWindow (int length)
    {
        std::vector<double> window ((size_t) length, 1.0);

        if (length > 1)
            for (int n = 0; n < length; ++n)
                window[(size_t) n] = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * n / length);

        return window;
    }
} // namespace

int spectrumFftSize (double sampleRate)
{
    const auto exponent = std::round (std::log2 (referenceFftSize * sampleRate / referenceRate));
    return juce::jmax (smallestFftSize, 1 << (int) exponent);
}

/** An FFTW real-to-complex plan with its own aligned buffers, released in the right order. */
struct SpectrumAnalyser::Transform
{
    struct FreeBuffer
    {
        void operator() (void* memory) const noexcept { fftw_free (memory); }
    };

    struct DestroyPlan
    {
        void operator() (fftw_plan finished) const noexcept { fftw_destroy_plan (finished); }
    };

    explicit Transform (int size)
        : input (fftw_alloc_real ((size_t) size)), output (fftw_alloc_complex ((size_t) size / 2 + 1))
    {
        if (input == nullptr || output == nullptr)
            throw std::bad_alloc();

        // FFTW_ESTIMATE plans without timing trial transforms, so it is quick and leaves the
        // buffers alone; one transform per hop makes the plan's speed hardly matter.
        plan.reset (fftw_plan_dft_r2c_1d (size, input.get(), output.get(), FFTW_ESTIMATE));

        if (plan == nullptr)
            throw std::bad_alloc();
    }

    std::unique_ptr<double[], FreeBuffer> input;
    std::unique_ptr<fftw_complex[], FreeBuffer> output;
    std::unique_ptr<std::remove_pointer_t<fftw_plan>, DestroyPlan> plan; ///< declared last: destroyed first
};

SpectrumAnalyser::SpectrumAnalyser (double rate, int channels)
    : sampleRate (rate), numChannels (channels), fftSize (spectrumFftSize (rate)), hopSize (fftSize / 2),
      transform (std::make_unique<Transform> (fftSize)), frameWindow (hannWindow (fftSize)),
      pending ((size_t) channels, std::vector<double> ((size_t) fftSize)), powerSum ((size_t) fftSize / 2 + 1, 0.0)
{
    jassert (numChannels > 0);
}

SpectrumAnalyser::~SpectrumAnalyser() = default;

void SpectrumAnalyser::write (const juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    jassert (block.getNumChannels() >= numChannels);

    while (numSamples > 0)
    {
        const auto take = juce::jmin (numSamples, fftSize - pendingLength);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* from = block.getReadPointer (c, startSample);
            std::copy (from, from + take, pending[(size_t) c].begin() + pendingLength);
        }

        pendingLength += take;
        startSample += take;
        numSamples -= take;

        if (pendingLength == fftSize)
        {
            for (int c = 0; c < numChannels; ++c)
                analyseFrame (c, fftSize);

            ++framesAnalysed;

            // 50 % overlap: the second half of this frame is the first half of the next.
            for (auto& samples : pending)
                std::copy (samples.begin() + hopSize, samples.end(), samples.begin());

            pendingLength = fftSize - hopSize;
        }
    }
}

void SpectrumAnalyser::analyseFrame (int channel, int length)
{
    const auto shortWindow = length == fftSize ? std::vector<double>() : hannWindow (length);
    const auto& window = length == fftSize ? frameWindow : shortWindow;
    double windowSum = 0.0;
    auto* input = transform->input.get();
    const auto& samples = pending[(size_t) channel];

    for (int n = 0; n < length; ++n)
    {
        input[n] = samples[(size_t) n] * window[(size_t) n];
        windowSum += window[(size_t) n];
    }

    std::fill (input + length, input + fftSize, 0.0);
    fftw_execute (transform->plan.get());

    // A sine of amplitude A puts A * windowSum / 2 into its bin; dividing by that squared makes a
    // full-scale sine read 1 (0 dBFS).
    const auto scale = 1.0 / juce::square (windowSum / 2.0);
    const auto* output = transform->output.get();

    for (size_t k = 0; k < powerSum.size(); ++k)
        powerSum[k] += (output[k][0] * output[k][0] + output[k][1] * output[k][1]) * scale;
}

Spectrum SpectrumAnalyser::getSpectrum()
{
    Spectrum spectrum;
    spectrum.sampleRate = sampleRate;
    spectrum.fftSize = fftSize;
    spectrum.framesAnalysed = framesAnalysed;

    auto power = powerSum;
    auto frames = framesAnalysed;

    // Shorter than one frame: analyse what there is as one frame of its own length, then put the
    // sums back so later writes continue the running average.
    if (frames == 0 && pendingLength > 0)
    {
        for (int c = 0; c < numChannels; ++c)
            analyseFrame (c, pendingLength);

        std::swap (power, powerSum);
        frames = 1;
        spectrum.framesAnalysed = 1;
    }

    const auto count = (double) frames * numChannels;
    spectrum.levelsDb.resize (power.size());

    for (size_t k = 0; k < power.size(); ++k)
    {
        const auto mean = count > 0.0 ? power[k] / count : 0.0;
        spectrum.levelsDb[k] = mean > 0.0 ? juce::jmax (spectrumFloorDb, 10.0 * std::log10 (mean)) : spectrumFloorDb;
    }

    return spectrum;
}

} // namespace corvo::render
