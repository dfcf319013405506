// Cost of the FIR phase modes: processBlock per mode with 8 bells at 48 and 96 kHz, blocks of 64 and
// 512 (stereo, engines ready and convolving), and the time one kernel design takes from a parameter
// change to its publication, per mode, with 8 bells and with 24 bands at the steepest slope; and the
// partitioned engine alone, block by block, for the spread of its cost over blocks.
// Figures go to BENCHMARKS.md; nothing here asserts a time.

#include "phase/KernelDesign.h"
#include "phase/PartitionedEngine.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <thread>
#include <unistd.h>
#include <xmmintrin.h>

namespace
{
void set (CorvoEQAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.getParameterTree().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void eightBells (CorvoEQAudioProcessor& p)
{
    for (int b = 1; b <= 8; ++b)
    {
        const auto id = [b] (const char* s) { return "b" + juce::String (b) + "_" + s; };
        set (p, id ("on"), 1.0f);
        set (p, id ("type"), 0.0f);
        set (p, id ("freq"), 60.0f * std::pow (2.0f, (float) (b - 1) * 1.1f));
        set (p, id ("gain"), b % 2 ? 4.0f : -4.0f);
        set (p, id ("q"), 1.5f);
    }
}

corvo::phase::FirSettings eightBellSettings (double rate)
{
    corvo::phase::FirSettings s;
    s.sampleRate = rate;
    for (int b = 0; b < 8; ++b)
        s.bands[(size_t) b] = { 1.0f, 0.0f, 0.0f, 60.0f * std::pow (2.0f, (float) b * 1.1f), b % 2 ? -4.0f : 4.0f,
                                1.5f, 0.0f };
    return s;
}

corvo::phase::FirSettings steepSettings (double rate)
{
    // 24 bands at the steepest slope: alternating bells, shelves and cuts, all brickwall.
    corvo::phase::FirSettings s;
    s.sampleRate = rate;
    for (int b = 0; b < 24; ++b)
        s.bands[(size_t) b] = {
            1.0f, (float) (b % 5), 0.0f, 30.0f * std::pow (2.0f, (float) b * 0.4f), b % 2 ? -4.0f : 4.0f, 1.0f, 9.0f
        };
    return s;
}

// args: mode, rate, block size
void processBlockPerMode (benchmark::State& state)
{
    const auto mode = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto block = (int) state.range (2);

    CorvoEQAudioProcessor p;
    set (p, "phaseMode", (float) mode);
    eightBells (p);
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    const auto fill = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < block; ++k)
                buffer.setSample (c, k, noise (random));
    };

    // Until the engines convolve (the first kernel came from prepare; the FDL must fill).
    for (int i = 0; i < 200000 && ! (mode == 0 || p.isConvolutionReady()); ++i)
    {
        fill();
        p.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        fill();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // Share of one core: seconds per block over the block's duration.
    state.counters["blockSeconds"] = (double) block / rate;
    state.SetItemsProcessed (state.iterations() * block);
}

// args: mode, rate, setting (0: 8 bells, 1: 24 steep bands)
void designTime (benchmark::State& state)
{
    const auto mode = (int) state.range (0);
    const auto rate = (double) state.range (1);
    auto settings = state.range (2) == 0 ? eightBellSettings (rate) : steepSettings (rate);
    const auto d = rate > 100000.0 ? 4 : rate > 50000.0 ? 2 : 1;

    corvo::phase::KernelDesigner designer;
    corvo::phase::KernelDesignResult result;
    designer.design (settings, mode, d, result, nullptr); // plans made once, as in the worker

    int change = 0;
    for (auto _ : state)
    {
        settings.bands[0].gain = (float) (change++ % 20) * 0.1f; // a parameter change
        designer.design (settings, mode, d, result, nullptr);
        benchmark::DoNotOptimize (result.taps[0].data());
    }
}
/** Resident set size of this process in bytes (Linux: the second field of /proc/self/statm). */
double residentBytes()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

// args: rate, mode. Resident growth from creating and preparing one more instance (a first one is
// made beforehand, so libraries, FFTW's planner and the framework's singletons are already in).
void instanceMemory (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto mode = (int) state.range (1);
    auto warmUp = std::make_unique<CorvoEQAudioProcessor>();
    warmUp->prepareToPlay (rate, 512);

    double growth = 0.0;
    for (auto _ : state)
    {
        const auto before = residentBytes();
        auto p = std::make_unique<CorvoEQAudioProcessor>();
        set (*p, "phaseMode", (float) mode);
        eightBells (*p);
        p->setRateAndBufferSizeDetails (rate, 512);
        p->prepareToPlay (rate, 512);
        growth = residentBytes() - before;
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.counters["residentMB"] = growth / (1024.0 * 1024.0);
}
double threadMicroseconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1e6 + (double) t.tv_nsec * 1e-3;
}

// args: mode (2 linear phase, 3 cut/boost), block size. The partitioned engine alone on stereo noise
// with a random kernel of the mode's length: the thread's CPU time for each block of both channels
// (not disturbed by preemption), reported as mean, 99th percentile and largest, so a block that
// carries a large transform shows.
void partitionedEngineBlocks (benchmark::State& state)
{
    const auto mode = (int) state.range (0);
    const auto block = (int) state.range (1);
    const auto length = corvo::phase::kernelShape (mode, 1).length;
    constexpr int warmUpSamples = 1 << 20;
    constexpr int timedSamples = 1 << 21;
    _mm_setcsr (_mm_getcsr() | 0x8040); // flush and treat denormals as zero, as the processor does

    corvo::phase::PartitionedEngine engine;
    engine.prepare (1);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> taps ((size_t) length);
    for (auto& t : taps)
        t = uniform (random) / std::sqrt ((float) length);
    const auto bank = engine.inactiveBank();
    for (int c = 0; c < 2; ++c)
        engine.loadKernel (bank, c, taps.data(), length);
    corvo::phase::KernelMetadata metadata;
    metadata.length = length;
    metadata.partitions = (length + engine.blockSize() - 1) / engine.blockSize();
    metadata.modeTag = mode;
    engine.publish (bank, metadata);
    engine.adoptNewestKernel();
    engine.reset();

    std::vector<double> noise ((size_t) (2 * block)), work (noise.size());
    for (auto& v : noise)
        v = 0.25 * uniform (random);
    std::vector<double> times, ordered;
    for (auto _ : state)
    {
        times.clear();
        for (int done = 0; done < warmUpSamples + timedSamples; done += block)
        {
            std::copy (noise.begin(), noise.end(), work.begin());
            const auto start = threadMicroseconds();
            engine.process (work.data(), 0, block, false, true);
            engine.process (work.data() + block, 1, block, true, true);
            if (done >= warmUpSamples)
                times.push_back (threadMicroseconds() - start);
            benchmark::DoNotOptimize (work.data());
        }
    }
    if (std::getenv ("SORREL_BLOCK_PROFILE") != nullptr)
    {
        // By position in the 16-block cycle the largest partitions' periods repeat on.
        const size_t cycle = (size_t) std::max (1, 16 * 512 / block);
        for (size_t p = 0; p < cycle; ++p)
        {
            double s = 0.0;
            int n = 0;
            for (size_t i = p; i < times.size(); i += cycle, ++n)
                s += times[i];
            std::fprintf (stderr, "%zu:%.1f ", p, s / n);
        }
        std::fprintf (stderr, "\n");
    }
    ordered = times;
    std::sort (ordered.begin(), ordered.end());
    double sum = 0.0;
    for (const auto t : ordered)
        sum += t;
    state.counters["meanUs"] = sum / (double) ordered.size();
    state.counters["p50Us"] = ordered[ordered.size() / 2];
    state.counters["p99Us"] = ordered[ordered.size() * 99 / 100];
    state.counters["maxUs"] = ordered.back();
}
} // namespace

BENCHMARK (partitionedEngineBlocks)
    ->ArgNames ({ "mode", "block" })
    ->ArgsProduct ({ { 2, 3 }, { 64, 512 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

BENCHMARK (instanceMemory)->ArgNames ({ "rate", "mode" })->ArgsProduct ({ { 48000, 192000 }, { 3 } })->Iterations (1);

BENCHMARK (processBlockPerMode)
    ->ArgNames ({ "mode", "rate", "block" })
    ->ArgsProduct ({ { 1, 2, 3 }, { 48000, 96000 }, { 64, 512 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (designTime)
    ->ArgNames ({ "mode", "rate", "steep" })
    ->ArgsProduct ({ { 1, 2, 3 }, { 48000 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);

BENCHMARK_MAIN();
