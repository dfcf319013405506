// Plays arbitrary settings and audio through processBlock: parameter values anywhere in their range,
// at its ends, or corrupt (NaN, infinities, far outside the range, as a misbehaving host or a damaged
// project can leave them), audio with NaN, infinities and huge values, blocks of any length, in every
// phase mode, with kernels designed and swapped between blocks and blocks played again until the
// engines convolve. Whatever comes in, nothing may crash and no sample that leaves processBlock may be
// NaN or infinite.
//
// The FIR worker thread is stopped: the input decides where its design pass runs, so an input always
// does the same thing and a run's coverage and statistics do not depend on thread timing.
// With SORREL_FUZZ_TRACE set, replaying an input prints its settings, its blocks and every sample the
// processor changed.

#include "parameters/ParameterCatalogue.h"
#include "plugin/PluginProcessor.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maximumBlockSize = 512;

// A design is tens of milliseconds under the sanitizers; two per input keep a kernel swap (one
// kernel taking over from another) within reach at a rate that still searches.
constexpr int maximumDesignPasses = 2;

// The FIR engines convolve only once their delay line holds the kernel's latency (up to 37119
// samples at 48 kHz): a block may be played again this many times, so an input can reach that.
constexpr int maximumRepeats = 80;

juce::ScopedJuceInitialiser_GUI* initialiser = nullptr;
CorvoEQAudioProcessor* processor = nullptr;
std::vector<float> defaults;
bool trace = false;

float valueFor (FuzzedDataProvider& data, const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    switch (data.ConsumeIntegralInRange (0, 5))
    {
        case 0:
            return range.start;
        case 1:
            return range.end;
        case 2:
            return std::numeric_limits<float>::quiet_NaN();
        case 3:
            return data.ConsumeBool() ? std::numeric_limits<float>::infinity()
                                      : -std::numeric_limits<float>::infinity();
        case 4:
            return data.ConsumeFloatingPoint<float>();
        default:
            return range.convertFrom0to1 (data.ConsumeProbability<float>());
    }
}

float sampleFor (FuzzedDataProvider& data, int kind, float amplitude, int k, int channel)
{
    switch (kind)
    {
        case 0:
            return amplitude * std::sin (0.05f * (float) (k + 1) * (float) (channel + 1));
        case 1:
            return amplitude * (data.ConsumeProbability<float>() * 2.0f - 1.0f);
        case 2:
            return (k % 64) == 0 ? amplitude : 0.0f;
        case 3:
            return data.ConsumeFloatingPoint<float>();
        default:
            return amplitude;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Deliberately never destroyed: libFuzzer leaves through exit(), and static destructors of the
    // framework's shutdown list would run in the wrong order. Held in a global, so LeakSanitizer
    // counts it as still in use rather than lost.
    initialiser = new juce::ScopedJuceInitialiser_GUI();
    trace = std::getenv ("SORREL_FUZZ_TRACE") != nullptr;
    processor = new CorvoEQAudioProcessor();
    processor->stopBackgroundWork();
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor->prepareToPlay (sampleRate, maximumBlockSize);

    for (const auto* raw : processor->getParameterPointers().all)
        defaults.push_back (raw->load());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data (bytes, size);
    auto& tree = processor->getParameterTree();
    const auto& pointers = processor->getParameterPointers();
    const auto& catalogue = corvo::parameterCatalogue();

    // Every input starts from the defaults and a fresh prepare (smoothers, designs, delays), so a
    // finding replays alone.
    for (size_t i = 0; i < defaults.size(); ++i)
        pointers.all[i]->store (defaults[i]);
    processor->requestSolo (-1);

    // A mono or a stereo layout, as a host would set it, with buffers to match.
    const auto numChannels = data.ConsumeBool() ? 2 : 1;
    juce::AudioProcessor::BusesLayout layout;
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor->setBusesLayout (layout))
        std::abort();
    processor->prepareToPlay (sampleRate, maximumBlockSize);

    juce::AudioBuffer<float> buffer (numChannels, maximumBlockSize);
    juce::MidiBuffer midi;

    int designPasses = 0;
    const auto numBlocks = data.ConsumeIntegralInRange (1, 12);
    for (int block = 0; block < numBlocks && data.remaining_bytes() > 0; ++block)
    {
        // Settings between blocks, written to the raw values the audio thread reads.
        const auto edits = data.ConsumeIntegralInRange (0, 12);
        for (int e = 0; e < edits; ++e)
        {
            const auto index = data.ConsumeIntegralInRange<size_t> (0, catalogue.size() - 1);
            auto* parameter = tree.getParameter (catalogue[index].id);
            const auto value = valueFor (data, *parameter);
            pointers.all[index]->store (value);
            if (trace)
                std::fprintf (stderr, "block %d: %s = %g\n", block, catalogue[index].id.toRawUTF8(), (double) value);
        }

        // A phase mode chosen outright, so the FIR modes are common rather than one edit in 527.
        if (data.ConsumeBool())
            pointers.phaseMode->store ((float) data.ConsumeIntegralInRange (0, 3));

        // The worker's pass: designs and publishes a kernel when the settings moved; the next blocks
        // crossfade to it.
        if (data.ConsumeBool() && designPasses < maximumDesignPasses)
        {
            ++designPasses;
            processor->designIfNeeded();
            if (trace)
                std::fprintf (stderr, "block %d: design pass\n", block);
        }

        if (data.ConsumeBool())
            processor->requestSolo (data.ConsumeIntegralInRange (-2, corvo::NB + 1));
        processor->keepSoloAlive();

        const auto numSamples = data.ConsumeIntegralInRange (0, maximumBlockSize);
        const auto kind = data.ConsumeIntegralInRange (0, 4);
        const auto amplitude = data.ConsumeFloatingPointInRange (0.0f, 4.0f);
        buffer.setSize (numChannels, numSamples, false, false, true);
        for (int c = 0; c < numChannels; ++c)
            for (int k = 0; k < numSamples; ++k)
                buffer.setSample (c, k, sampleFor (data, kind, amplitude, k, c));

        if (trace)
            std::fprintf (stderr, "block %d: %d channels x %d samples, kind %d, amplitude %g\n", block, numChannels,
                          numSamples, kind, (double) amplitude);
        const auto repeats = data.ConsumeBool() ? data.ConsumeIntegralInRange (1, maximumRepeats) : 0;
        if (trace && repeats > 0)
            std::fprintf (stderr, "block %d: played %d more times\n", block, repeats);

        juce::AudioBuffer<float> input;
        input.makeCopyOf (buffer);
        for (int play = 0; play <= repeats; ++play)
        {
            if (play > 0)
                buffer.makeCopyOf (input, true);
            processor->processBlock (buffer, midi);
            if (trace && play == 0)
                for (int k = 0; k < numSamples; ++k)
                    if (input.getSample (0, k) != buffer.getSample (0, k))
                        std::fprintf (stderr, "  %d: %g -> %g\n", k, (double) input.getSample (0, k),
                                      (double) buffer.getSample (0, k));

            for (int c = 0; c < numChannels; ++c)
                for (int k = 0; k < numSamples; ++k)
                    if (! std::isfinite (buffer.getSample (c, k)))
                    {
                        std::fprintf (stderr,
                                      "non-finite output: block %d (play %d), channel %d, sample %d (input %g)\n",
                                      block, play, c, k, (double) input.getSample (c, k));
                        std::abort();
                    }
        }
        if (trace)
            std::fprintf (stderr, "block %d: mode %d, convolving %d\n", block, processor->getModeInEffect(),
                          processor->isConvolutionReady() ? 1 : 0);
    }

    return 0;
}
