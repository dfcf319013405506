// Cost of processBlock in "Zero Latency" for the settings users meet, at several rates and block
// sizes. Figures go to BENCHMARKS.md; nothing here asserts a time.

#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <random>

namespace
{
void set (CorvoEQAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.getParameterTree().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Writes seven of one band's parameters through ids of the form "b<band>_<name>"; callers number
// bands from 1.
void bandOn (CorvoEQAudioProcessor& p, int band, int type, float freq, float gain, float q, int slope, int chan = 0)
{
    const auto id = [band] (const char* s) { return "b" + juce::String (band) + "_" + s; };
    set (p, id ("on"), 1.0f);
    set (p, id ("type"), (float) type);
    set (p, id ("freq"), freq);
    set (p, id ("gain"), gain);
    set (p, id ("q"), q);
    set (p, id ("slope"), (float) slope);
    set (p, id ("chan"), (float) chan);
}

// Spaces bands 0.4 octave apart from 30 Hz: band 1 is 30 Hz, band 6 is 30 * 2^2 = 120 Hz, band 24
// is 30 * 2^9.2, about 17.6 kHz.
float bandFrequency (int band)
{
    return 30.0f * std::pow (2.0f, (float) (band - 1) * 0.4f);
}

/** A band that follows the level: automatic threshold (the noise keeps crossing its own average),
    fast enough to move the gain every few sub-blocks. */
void makeDynamic (CorvoEQAudioProcessor& p, int band, float rangeDb)
{
    const auto id = [band] (const char* s) { return "b" + juce::String (band) + "_" + s; };
    set (p, id ("dynRange"), rangeDb);
    set (p, id ("dynThr"), -60.0f);
    set (p, id ("dynAtk"), 2.0f);
    set (p, id ("dynRel"), 60.0f);
}

using Setting = std::function<void (CorvoEQAudioProcessor&)>;

// Built once on first call; an entry's position is the index that processBlockCost and the
// registrar pass, and index 0 sets nothing.
const std::vector<std::pair<const char*, Setting>>& settings()
{
    static const std::vector<std::pair<const char*, Setting>> list {
        { "AllBandsOff", [] (CorvoEQAudioProcessor&) {} },
        { "24Bells",
          [] (CorvoEQAudioProcessor& p)
          {
              for (int b = 1; b <= 24; ++b)
                  bandOn (p, b, 0, bandFrequency (b), b % 2 ? 4.0f : -4.0f, 1.0f, 0);
          } },
        { "24Bands96dB",
          [] (CorvoEQAudioProcessor& p)
          {
              // The type cycles 0, 1, 2 over the bands, all with slope value 8.
              for (int b = 1; b <= 24; ++b)
                  bandOn (p, b, b % 3, bandFrequency (b), 3.0f, 0.7f, 8);
          } },
        { "Passive",
          [] (CorvoEQAudioProcessor& p)
          {
              set (p, "pultec", 1.0f);
              set (p, "plLowBoost", 5.0f);
              set (p, "plHighBoost", 4.0f);
              set (p, "plHighAtten", 3.0f);
              set (p, "pultecUnity", 0.0f);
          } },
        { "8DynamicBells",
          [] (CorvoEQAudioProcessor& p)
          {
              for (int b = 1; b <= 8; ++b)
              {
                  bandOn (p, b, 0, bandFrequency (3 * b), 3.0f, 1.0f, 0);
                  makeDynamic (p, b, b % 2 ? -6.0f : 6.0f);
              }
          } },
        { "24DynamicBands",
          [] (CorvoEQAudioProcessor& p)
          {
              for (int b = 1; b <= 24; ++b)
              {
                  // The last argument cycles the chan value 0, 1, 2 as well.
                  bandOn (p, b, b % 3, bandFrequency (b), b % 2 ? 4.0f : -4.0f, 1.0f, 0, b % 3);
                  makeDynamic (p, b, b % 2 ? -6.0f : 6.0f);
              }
          } },
        { "MidSideMix",
          [] (CorvoEQAudioProcessor& p)
          {
              for (int b = 1; b <= 8; ++b)
                  bandOn (p, b, 0, bandFrequency (3 * b), 3.0f, 1.0f, 0, b % 3);
          } },
    };
    return list;
}

void processBlockCost (benchmark::State& state, int settingIndex, double rate, bool ramping)
{
    const auto block = (int) state.range (0);
    CorvoEQAudioProcessor p;
    settings()[(size_t) settingIndex].second (p);

    // The ramping case writes bands 1 to 8 over whatever the chosen setting put there, starting at
    // 0 dB gain.
    if (ramping) // 8 bells whose gain moves every block: the redesign path
        for (int b = 1; b <= 8; ++b)
            bandOn (p, b, 0, bandFrequency (3 * b), 0.0f, 1.0f, 0);

    // Rate and block size are set before prepare, so the processor is prepared with the figures it
    // will run at.
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::minstd_rand random (7);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);

    // Let the 30 ms ramps settle so a static setting is measured as static.
    for (int i = 0; i < (int) (rate * 0.1) / block + 1; ++i)
    {
        // The settling loop runs rate * 0.1 / block + 1 blocks, just over 100 ms: at 48 kHz with
        // 64-sample blocks, 4800 / 64 + 1 = 76 blocks.
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < block; ++k)
                buffer.setSample (c, k, noise (random));
        p.processBlock (buffer, midi);
    }

    float gain = 0.0f;
    for (auto _ : state)
    {
        // Filling noise and setting gains are left out of the timing, so only processBlock is
        // measured.
        state.PauseTiming();
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < block; ++k)
                buffer.setSample (c, k, noise (random));
        if (ramping)
        {
            // Gain climbs 0.5 dB per block from 0.5 to 5.5, then wraps to -5: a 22-step cycle that
            // never repeats a value on consecutive blocks.
            gain = gain > 5.0f ? -5.0f : gain + 0.5f;
            for (int b = 1; b <= 8; ++b)
                set (p, "b" + juce::String (b) + "_gain", gain);
        }
        state.ResumeTiming();

        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // Share of one core: CPU time per block over the block's duration, in percent. The counter
    // holds audio seconds / 100; as an inverted rate it reads CPU seconds per (audio seconds / 100).
    const auto audioSeconds = (double) state.iterations() * block / rate;
    // Example: 512 samples at 48 kHz last about 10.67 ms; if a block takes 107 us, 107e-6 /
    // (10.67e-3 / 100) gives about 1 %.
    state.counters["core_pct"] =
        benchmark::Counter (audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A global whose constructor runs before main and registers benchmarks with names built at run
// time: 3 rates times 8 entries (7 settings plus the ramping case), each at blocks of 64 and 512.
struct Registrar
{
    Registrar()
    {
        for (const auto rate : { 48000.0, 96000.0, 192000.0 })
        {
            for (size_t s = 0; s < settings().size(); ++s)
            {
                // Names read like "processBlock/24Bells/48k"; the rate is truncated to whole kHz,
                // so 192000 becomes 192k.
                const auto name = juce::String ("processBlock/") + settings()[s].first + "/" +
                                  juce::String ((int) (rate / 1000.0)) + "k";
                benchmark::RegisterBenchmark (name.toRawUTF8(), processBlockCost, (int) s, rate, false)
                    ->Arg (64)
                    ->Arg (512)
                    ->Unit (benchmark::kMicrosecond);
            }

            const auto ramping = "processBlock/8BellsRamping/" + juce::String ((int) (rate / 1000.0)) + "k";
            // Setting index 0 adds no bands, so the ramping case measures only its 8 moving bells.
            benchmark::RegisterBenchmark (ramping.toRawUTF8(), processBlockCost, 0, rate, true)
                ->Arg (64)
                ->Arg (512)
                ->Unit (benchmark::kMicrosecond);
        }
    }
} registrar;
} // namespace

int main (int argc, char** argv)
{
    // Keeps the framework initialised for the whole run, around every processor the benchmarks
    // create.
    juce::ScopedJuceInitialiser_GUI juce;
    // Parses the benchmark library's own flags; the registrar has already added every benchmark by
    // this point.
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
