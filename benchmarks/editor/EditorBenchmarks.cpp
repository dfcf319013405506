// The audio thread's analyzer push per 512-sample block, and the message thread's 33 ms editor tick
// with a full history (two 4096-point spectra and the events), the page view replaced by a stand-in
// that only decodes nothing.

#include "editor/PluginEditor.h"
#include "plugin/AnalyzerFeed.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int blockSize = 512;

void analyzerPushPerBlock (benchmark::State& state)
{
    std::atomic<std::uint32_t> pollMs { 1 };
    corvo::AnalyzerFeed feed (pollMs);
    std::vector<float> l (blockSize), r (blockSize), out (corvo::AnalyzerFeed::capacity);
    for (int k = 0; k < blockSize; ++k)
        l[(size_t) k] = r[(size_t) k] = std::sin (0.01f * k);

    int blocks = 0;
    for (auto _ : state)
    {
        feed.pushAnalyzerSamples (2, l.data(), r.data(), l.data(), r.data(), blockSize);
        // The editor drains every few blocks, as its timer does at 33 ms.
        if (++blocks % 3 == 0)
        {
            state.PauseTiming();
            feed.pullAnalyzerSamples (2, out.data(), out.data() + 0, corvo::AnalyzerFeed::capacity);
            state.ResumeTiming();
        }
    }
}
BENCHMARK (analyzerPushPerBlock);

/** A page view that accepts everything and shows nothing. */
struct NullView : corvo::web::PageView
{
    void start (Host&, const StartInfo&) override {}
    void goToURL (const juce::String&) override {}
    void evaluateJavascript (const juce::String& script) override { benchmark::DoNotOptimize (script.length()); }
    bool isPageVisible() const override { return true; }
};

void editorTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    CorvoEQAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);
    processor.getParameterTree().getParameter ("b1_dynOn")->setValueNotifyingHost (1.0f);
    CorvoEQAudioProcessorEditor editor (processor, [] { return std::make_unique<NullView>(); });
    editor.getBrowser()->handlePageLoaded();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    editor.runTimerTick();
    for (int i = 0; i < 10; ++i)
    {
        for (int k = 0; k < blockSize; ++k)
        {
            buffer.setSample (0, k, std::sin (0.1f * (float) k));
            buffer.setSample (1, k, 0.0f);
        }
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        // 33 ms of audio at 48 kHz arrive between two ticks.
        state.PauseTiming();
        for (int i = 0; i < 3; ++i)
            processor.processBlock (buffer, midi);
        state.ResumeTiming();
        editor.runTimerTick();
    }
}
BENCHMARK (editorTick)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
