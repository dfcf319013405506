// Cost of redesigning band filters. A moving band is redesigned every block, so the goal is that all
// 24 bands at their steepest slope redesign in at most 5 % of a 64-sample block at 48 kHz (67 us).

#include "BandDesign.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace
{
using namespace corvo::design;

constexpr int bandCount = 24;
constexpr double sampleRate = 48000.0;

/** The slope with the most sections for types that take one, else the type's only design. */
int steepestSlopeFor (int type)
{
    return type <= BandType::highCut ? Slope::brickwall : Slope::db12;
}

/** 24 distinct band settings across the audio range, so no two designs are the same. */
struct BandSettings
{
    std::array<double, bandCount> frequency {};
    std::array<double, bandCount> gain {};
    std::array<double, bandCount> q {};

    BandSettings()
    {
        for (int i = 0; i < bandCount; ++i)
        {
            frequency[(size_t) i] = 30.0 * std::pow (2.0, 0.4 * i);
            gain[(size_t) i] = (i % 2 == 0 ? 1.0 : -1.0) * (3.0 + 0.5 * i);
            q[(size_t) i] = 0.5 + 0.25 * (i % 8);
        }
    }
};

/** One band of the given type at its steepest slope. */
void designOneBand (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const int slope = steepestSlopeFor (type);
    SectionCascade cascade;
    double frequency = 1000.0;

    for (auto _ : state)
    {
        // A slowly moving frequency, as during a drag, so nothing is hoisted out of the loop.
        frequency = frequency > 8000.0 ? 1000.0 : frequency * 1.001;
        benchmark::DoNotOptimize (designBand (cascade, frequency, 6.0, 1.0, type, slope, sampleRate));
        benchmark::ClobberMemory();
    }

    SectionCascade probe;
    state.counters["sections"] = designBand (probe, 1000.0, 6.0, 1.0, type, slope, sampleRate);
}

/** All 24 bands of one type at the steepest slope: the figure the 67 us goal applies to. */
void designAllBands (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const int slope = steepestSlopeFor (type);
    const BandSettings settings;
    std::array<SectionCascade, bandCount> cascades {};
    double drift = 1.0;

    for (auto _ : state)
    {
        drift = drift > 1.5 ? 1.0 : drift * 1.0001;
        for (int i = 0; i < bandCount; ++i)
            benchmark::DoNotOptimize (designBand (cascades[(size_t) i], settings.frequency[(size_t) i] * drift,
                                                  settings.gain[(size_t) i], settings.q[(size_t) i], type, slope,
                                                  sampleRate));
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK (designOneBand)->DenseRange (0, BandType::count - 1)->Unit (benchmark::kNanosecond);
BENCHMARK (designAllBands)->DenseRange (0, BandType::count - 1)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
