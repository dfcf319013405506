// Cost of the saturation stage alone: stereo, 48 kHz, 512-sample blocks, 1, 5 and 24 active bands at
// 1x, 4x and 8x. The page lets users run up to 5 bands at once, so 5 bands at 8x is the case users
// meet. 0 bands is the floor: at 4x and 8x, the oversamplers alone. Then one band of each character at
// 8x, the oversamplers alone (the framework's and ours), the amplifier, and the pair exp and log against
// the C library's. Figures go to BENCHMARKS.md; nothing here asserts a time.

#include "dsp/AmplifierStage.h"
#include "dsp/FastMath.h"
#include "dsp/HalfBandChain.h"
#include "dsp/SaturationOversampling.h"
#include "dsp/SaturationShaper.h"
#include "dsp/SaturationStage.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

/** Raw parameter values for the stage, held here instead of in a processor's parameter tree. */
struct Parameters
{
    std::array<std::atomic<float>, corvo::NB * 6 + 4> values {};
    corvo::ParameterPointers pointers;

    Parameters()
    {
        auto* next = values.data();
        for (auto& band : pointers.kas)
            for (auto* p : { &band.on, &band.type, &band.freq, &band.gain, &band.q, &band.color })
                *p = next++;
        for (auto* p : { &pointers.satMode, &pointers.satMix, &pointers.deEmph, &pointers.satQuality })
            *p = next++;
    }
};

/** `count` bells and shelves spread over the spectrum at +6 dB, cycling through the six characters,
    mixed in at 50 % at "Mid" depth. */
void setUp (Parameters& p, int count, int quality)
{
    for (int j = 0; j < corvo::NB; ++j)
    {
        auto& band = p.pointers.kas[(size_t) j];
        band.on->store (j < count ? 1.0f : 0.0f);
        band.type->store ((float) (j % 3)); // bell, low shelf, high shelf
        band.freq->store (40.0f * std::pow (2.0f, (float) j * 0.4f));
        band.gain->store (6.0f);
        band.q->store (1.0f);
        band.color->store ((float) (j % corvo::SatColour::count));
    }
    p.pointers.satMode->store (1.0f);
    p.pointers.satMix->store (50.0f);
    p.pointers.deEmph->store (0.0f);
    p.pointers.satQuality->store ((float) quality);
}

void saturationStage (benchmark::State& state)
{
    const auto bands = (int) state.range (0);
    const auto quality = (int) state.range (1);

    Parameters params;
    setUp (params, bands, quality);

    corvo::SaturationStage stage;
    stage.prepare (sampleRate, blockSize, params.pointers);

    // Noise at -12 dBFS, a fresh stretch every block so the shapers see varied levels.
    constexpr int noiseBlocks = 64;
    juce::AudioBuffer<float> noise (numChannels, blockSize * noiseBlocks);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> uniform (-0.25f, 0.25f);
    for (int c = 0; c < numChannels; ++c)
        for (int k = 0; k < noise.getNumSamples(); ++k)
            noise.setSample (c, k, uniform (random));

    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::ScopedNoDenormals noDenormals;

    // Settle the fades and smoothers before timing.
    for (int i = 0; i < 100; ++i)
        stage.process (block, numChannels, blockSize, quality, params.pointers);

    int next = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < numChannels; ++c)
            block.copyFrom (c, 0, noise, c, next * blockSize, blockSize);
        next = (next + 1) % noiseBlocks;

        stage.process (block, numChannels, blockSize, quality, params.pointers);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    // CPU seconds per second of audio processed: the share of one core the stage takes in real time.
    state.counters["cpu_per_audio_s"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (saturationStage)
    ->ArgNames ({ "bands", "quality" })
    ->ArgsProduct ({ { 0, 1, 5, 24 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMicrosecond);

/** One band of each character alone at 8x: which characters the stage's cost comes from. */
void saturationCharacter (benchmark::State& state)
{
    const auto colour = (int) state.range (0);
    constexpr int quality = 2;

    Parameters params;
    setUp (params, 1, quality);
    params.pointers.kas[0].color->store ((float) colour);

    corvo::SaturationStage stage;
    stage.prepare (sampleRate, blockSize, params.pointers);

    juce::AudioBuffer<float> block (numChannels, blockSize);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> uniform (-0.25f, 0.25f);
    juce::ScopedNoDenormals noDenormals;

    for (int i = 0; i < 100; ++i)
        stage.process (block, numChannels, blockSize, quality, params.pointers);

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < numChannels; ++c)
            for (int k = 0; k < blockSize; ++k)
                block.setSample (c, k, uniform (random));
        state.ResumeTiming();

        stage.process (block, numChannels, blockSize, quality, params.pointers);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
}

BENCHMARK (saturationCharacter)
    ->ArgName ("colour")
    ->DenseRange (0, corvo::SatColour::count - 1)
    ->Unit (benchmark::kMicrosecond);

/** The oversampling chains alone, up and straight down again (stereo noise, 512-sample blocks): the
    framework's oversampler against ours with the same stages, for the amplifier's 2x (double) and the
    saturation's 4x and 8x (float). */
template <typename T>
std::vector<T> benchmarkNoise (int length)
{
    std::mt19937 random (2);
    std::uniform_real_distribution<T> uniform ((T) -0.25, (T) 0.25);
    std::vector<T> x ((size_t) length);
    for (auto& v : x)
        v = uniform (random);
    return x;
}

template <typename T>
void runOversampling (benchmark::State& state, int stages, bool framework)
{
    const auto specs = stages == 1 ? std::vector<corvo::HalfBandStageSpec> { { 0.05f, -90.0f, 0.06f, -75.0f } }
                                   : corvo::SaturationOversampling::stageSpecs (stages);
    auto left = benchmarkNoise<T> (blockSize), right = benchmarkNoise<T> (blockSize);
    T* channels[2] = { left.data(), right.data() };
    juce::ScopedNoDenormals noDenormals;

    if (framework)
    {
        juce::dsp::Oversampling<T> os (numChannels);
        for (const auto& s : specs)
            os.addOversamplingStage (juce::dsp::Oversampling<T>::filterHalfBandFIREquiripple, s.transitionUp,
                                     s.stopBandUpDb, s.transitionDown, s.stopBandDownDb);
        os.setUsingIntegerLatency (stages > 1);
        os.initProcessing ((size_t) blockSize);
        juce::dsp::AudioBlock<T> block (channels, numChannels, (size_t) blockSize);
        for (auto _ : state)
        {
            os.processSamplesUp (block);
            os.processSamplesDown (block);
            benchmark::DoNotOptimize (channels[0]);
        }
        return;
    }

    corvo::HalfBandChain<T> chain;
    chain.prepare (specs, blockSize, stages > 1, corvo::activeSimdPath());
    for (auto _ : state)
    {
        chain.processUp (channels, numChannels, blockSize);
        chain.processDown (channels, numChannels, blockSize);
        benchmark::DoNotOptimize (channels[0]);
    }
}

void oversampling (benchmark::State& state)
{
    const auto stages = (int) state.range (0);
    const auto framework = state.range (1) == 0;
    if (stages == 1)
        runOversampling<double> (state, stages, framework);
    else
        runOversampling<float> (state, stages, framework);
}

BENCHMARK (oversampling)
    ->ArgNames ({ "stages", "ours" })
    ->ArgsProduct ({ { 1, 2, 3 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

/** The passive section's amplifier engaged at its full gain: the gain and the 2x harmonic path. */
void amplifierStage (benchmark::State& state)
{
    corvo::AmplifierStage stage;
    stage.prepare (sampleRate, blockSize, false);
    auto left = benchmarkNoise<double> (blockSize), right = benchmarkNoise<double> (blockSize);
    const auto original = left;
    double* channels[2] = { left.data(), right.data() };
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        std::copy (original.begin(), original.end(), left.begin());
        std::copy (original.begin(), original.end(), right.begin());
        stage.process (channels, numChannels, blockSize, true, false);
        benchmark::DoNotOptimize (channels[0]);
    }
}

BENCHMARK (amplifierStage)->Unit (benchmark::kMicrosecond);

/** Throughput of the pair maths against the C library's scalar functions on the same 2 x 1024 values. */
template <typename F>
void mathsThroughput (benchmark::State& state, F&& f, double low, double high)
{
    alignas (16) double values[2048];
    std::mt19937 random (3);
    std::uniform_real_distribution<double> uniform (low, high);
    for (auto& v : values)
        v = uniform (random);

    for (auto _ : state)
    {
        double total = 0.0;
        for (int k = 0; k < 2048; k += 2)
            total += f (values + k);
        benchmark::DoNotOptimize (total);
    }
    state.SetItemsProcessed (state.iterations() * 2048);
}

void fastExp (benchmark::State& s)
{
    mathsThroughput (
        s, [] (const double* p) { return corvo::fastmath::exp (corvo::DoublePair::loadAligned (p)).low(); }, -30.0,
        30.0);
}
void libraryExp (benchmark::State& s)
{
    mathsThroughput (
        s, [] (const double* p) { return std::exp (p[0]) + std::exp (p[1]); }, -30.0, 30.0);
}
void fastLog (benchmark::State& s)
{
    mathsThroughput (
        s, [] (const double* p) { return corvo::fastmath::log (corvo::DoublePair::loadAligned (p)).low(); }, 1.0e-6,
        1.0e3);
}
void libraryLog (benchmark::State& s)
{
    mathsThroughput (
        s, [] (const double* p) { return std::log (p[0]) + std::log (p[1]); }, 1.0e-6, 1.0e3);
}
BENCHMARK (fastExp);
BENCHMARK (libraryExp);
BENCHMARK (fastLog);
BENCHMARK (libraryLog);
} // namespace

BENCHMARK_MAIN();
