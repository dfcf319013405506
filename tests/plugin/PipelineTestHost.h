#pragma once

// Drives the processor the way a host does, for the pipeline tests: bus layout, prepare, parameter
// changes between blocks and processBlock on host buffers of a chosen size.

#include "design/BandDesign.h"
#include "design/Biquad.h"
#include "design/PassiveSection.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace corvo::testing
{

/** One channel per entry, all of the same length. */
using Signal = std::vector<std::vector<float>>;

/** Band type, slope and channel indices as the parameters list them. */
namespace BandType
{
    constexpr int bell = 0, lowShelf = 1, highShelf = 2, lowCut = 3, highCut = 4;
}

namespace Routing
{
    constexpr int stereo = 0, mid = 1, side = 2;
}

/** The settings of one EQ band (`band` counts from 1, as the parameter IDs do). */
struct BandSetting
{
    int band;
    int type;
    float freq;
    float gain;
    float q;
    int chan;
    int slope = 0;
};

inline Signal silence (int numChannels, int numSamples)
{
    return Signal ((size_t) numChannels, std::vector<float> ((size_t) numSamples, 0.0f));
}

/** Uniform noise in [-amplitude, amplitude], a different sequence per channel. */
inline Signal noise (int numChannels, int numSamples, float amplitude = 0.5f, juce::int64 seed = 1234)
{
    juce::Random random (seed);
    auto x = silence (numChannels, numSamples);
    for (auto& channel : x)
        for (auto& v : channel)
            v = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return x;
}

/** A sine per channel (frequencies and amplitudes by channel). */
inline Signal sines (const std::vector<double>& frequencies, double amplitude, double sampleRate, int numSamples)
{
    auto x = silence ((int) frequencies.size(), numSamples);
    for (size_t c = 0; c < frequencies.size(); ++c)
        for (int k = 0; k < numSamples; ++k)
            x[c][(size_t) k] =
                (float) (amplitude * std::sin (6.283185307179586 * frequencies[c] * (double) k / sampleRate));
    return x;
}

/** The largest sample-to-sample step of a channel over [begin, end). */
inline float largestStep (const std::vector<float>& x, size_t begin, size_t end)
{
    float step = 0.0f;
    for (auto k = juce::jmax ((size_t) 1, begin); k < end; ++k)
        step = juce::jmax (step, std::abs (x[k] - x[k - 1]));
    return step;
}

class PipelineHost
{
public:
    /** A processor with a mono (1) or stereo (2) bus layout on input and output. */
    explicit PipelineHost (int channels = 2) : numChannels (channels)
    {
        juce::AudioProcessor::BusesLayout layout;
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        EXPECT_TRUE (processor.setBusesLayout (layout));
    }

    void prepare (double rate, int maximumBlockSize)
    {
        sampleRate = rate;
        processor.setRateAndBufferSizeDetails (rate, maximumBlockSize);
        processor.prepareToPlay (rate, maximumBlockSize);
    }

    /** Sets a parameter in its own units (a choice's index, 0 or 1 for a switch). */
    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void setBand (const BandSetting& b)
    {
        const auto id = [&b] (const char* suffix) { return "b" + juce::String (b.band) + "_" + suffix; };
        set (id ("type"), (float) b.type);
        set (id ("freq"), b.freq);
        set (id ("gain"), b.gain);
        set (id ("q"), b.q);
        set (id ("chan"), (float) b.chan);
        set (id ("slope"), (float) b.slope);
        set (id ("on"), 1.0f);
    }

    void switchBand (int band, bool on) { set ("b" + juce::String (band) + "_on", on ? 1.0f : 0.0f); }

    /** Runs `input` through processBlock in host blocks of `blockSize` and returns the output.
        `beforeBlock` (optional) is called with each block's first sample index before the block, so
        a test can move parameters between blocks as automation would. */
    Signal process (const Signal& input, int blockSize, const std::function<void (int)>& beforeBlock = nullptr)
    {
        const auto total = (int) input[0].size();
        auto output = silence (numChannels, total);
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += blockSize)
        {
            if (beforeBlock != nullptr)
                beforeBlock (start);

            const auto n = juce::jmin (blockSize, total - start);
            juce::AudioBuffer<float> block (numChannels, n);
            for (int c = 0; c < numChannels; ++c)
                block.copyFrom (c, 0, input[(size_t) juce::jmin (c, (int) input.size() - 1)].data() + start, n);

            processor.processBlock (block, midi);

            for (int c = 0; c < numChannels; ++c)
                std::copy (block.getReadPointer (c), block.getReadPointer (c) + n, output[(size_t) c].data() + start);
        }

        return output;
    }

    /** Lets every smoother reach its target on silence, so filter states stay at exactly 0. */
    void settle (double seconds = 0.2, int blockSize = 512)
    {
        process (silence (numChannels, (int) (seconds * sampleRate)), blockSize);
    }

    CorvoEQAudioProcessor processor;
    const int numChannels;
    double sampleRate = 44100.0;
};

/** The response the running designs give from the left input to the left and right outputs (stereo),
    or from the input to the output (mono, right left at 0): Mid and Side bands in band order on
    (L + R) / 2 and (L - R) / 2, then the Stereo bands on each channel's own sections, then the tilt
    and the passive section when they run. */
struct ChannelPair
{
    std::complex<double> left, right;
};

inline ChannelPair designedResponseFromLeft (const CorvoEQAudioProcessor& p, double frequencyHz, int numChannels)
{
    const auto rate = p.getCurrentSampleRate();
    const auto& bank = p.getBandFilters();
    const auto& params = p.getParameterPointers();
    const auto of = [&] (const design::SectionCascade& cascade, int count)
    { return design::cascadeResponse (cascade, count, frequencyHz, rate); };

    std::complex<double> left = 1.0, right = 0.0;

    for (int j = 0; j < NB; ++j)
    {
        const auto count = bank.sectionCount (j);
        const auto chan = readChoice (params.bands[(size_t) j].chan, 3);
        if (count < 1 || chan == Routing::stereo)
            continue;
        if (numChannels == 1)
        {
            if (chan == Routing::mid)
                left *= of (bank.cascade (j, 0), count);
            continue;
        }

        auto m = (left + right) * 0.5, s = (left - right) * 0.5;
        (chan == Routing::mid ? m : s) *= of (bank.cascade (j, 0), count);
        left = m + s;
        right = m - s;
    }

    for (int j = 0; j < NB; ++j)
    {
        const auto count = bank.sectionCount (j);
        if (count < 1 || readChoice (params.bands[(size_t) j].chan, 3) != Routing::stereo)
            continue;
        left *= of (bank.cascade (j, 0), count);
        right *= of (bank.cascade (j, 1), count);
    }

    if (p.getTiltFilter().isActive())
    {
        left *= of (p.getTiltFilter().cascade (0), 2);
        right *= of (p.getTiltFilter().cascade (1), 2);
    }

    if (p.getPassiveFilter().isEngaged())
    {
        const auto passive = design::passiveSectionResponse (p.getPassiveFilter().section(), frequencyHz, rate);
        left *= passive;
        right *= passive;
    }

    return { left, right };
}

/** The spectrum of a finite impulse response at one frequency. */
inline std::complex<double> spectrumAt (const std::vector<float>& h, double frequencyHz, double sampleRate)
{
    const auto w = 6.283185307179586 * frequencyHz / sampleRate;
    const std::complex<double> rotation = std::polar (1.0, -w);
    std::complex<double> phasor = 1.0, sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
    {
        sum += (double) h[n] * phasor;
        phasor *= rotation;
        if ((n & 1023) == 1023)
            phasor /= std::abs (phasor); // keeps the rotation on the unit circle over long responses
    }
    return sum;
}

} // namespace corvo::testing
