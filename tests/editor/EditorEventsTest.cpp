// The editor's timer tick: spectra once 4096 samples have arrived, hostFs on rate changes, bandDyn
// only while a band is dynamic, and the pause rule.

#include "EditorTestFixture.h"
#include "plugin/AnalyzerFeed.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using namespace corvo::testing;

struct Events : EditorFixture
{
    /** Prepares at `rate` and runs `numSamples` of a 1 kHz full-scale sine through the processor in
        blocks of 512, polling first so the feed is open. */
    void runAudio (int numSamples, double rate = 48000.0)
    {
        if (! prepared)
        {
            processor.setRateAndBufferSizeDetails (rate, 512);
            processor.prepareToPlay (rate, 512);
            prepared = true;
        }
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int done = 0; done < numSamples; done += 512)
        {
            const auto n = juce::jmin (512, numSamples - done);
            buffer.setSize (2, n, false, false, true);
            for (int k = 0; k < n; ++k)
            {
                const auto v = (float) std::sin (2.0 * 3.14159265358979 * 1000.0 * (phase++) / rate);
                buffer.setSample (0, k, v);
                buffer.setSample (1, k, v);
            }
            processor.processBlock (buffer, midi);
        }
    }

    bool prepared = false;
    long phase = 0;
};

TEST_F (Events, SpectraStartAfterExactly4096Samples)
{
    editor->runTimerTick(); // the first poll opens the feed
    runAudio (4095);
    editor->runTimerTick();
    EXPECT_EQ (editor->getRingFill(), 4095);
    EXPECT_TRUE (view->take ("analyzer").empty());
    EXPECT_TRUE (view->take ("analyzerPre").empty());

    runAudio (1);
    editor->runTimerTick();
    ASSERT_EQ (view->events.size() >= 2, true);
    // "analyzerPre" comes first, then "analyzer", each 240 values within [-80, 0].
    std::vector<juce::String> order;
    for (const auto& e : view->events)
        order.push_back (e.eventId);
    EXPECT_LT (std::find (order.begin(), order.end(), "analyzerPre"),
               std::find (order.begin(), order.end(), "analyzer"));
    for (const auto* id : { "analyzerPre", "analyzer" })
    {
        const auto sent = view->take (id);
        ASSERT_EQ (sent.size(), 1u) << id;
        ASSERT_EQ (sent[0].payload.size(), 240) << id;
        float peak = -100.0f;
        for (const auto& v : *sent[0].payload.getArray())
        {
            EXPECT_GE ((float) v, -80.0f);
            EXPECT_LE ((float) v, 0.0f);
            peak = juce::jmax (peak, (float) v);
        }
        // The 1 kHz full-scale sine, flat settings: its point reads near 0 dB in and out.
        EXPECT_NEAR (peak, 0.0f, 1.5f) << id;
    }

    // Without new audio the last spectra are sent again on every tick.
    editor->runTimerTick();
    EXPECT_EQ (view->take ("analyzer").size(), 1u);
}

TEST_F (Events, APauseOfMoreThanASecondEmptiesTheHistory)
{
    editor->runTimerTick();
    runAudio (5000);
    editor->runTimerTick();
    EXPECT_EQ (editor->getRingFill(), 4096);

    // No tick for longer than the feed waits for a pull.
    std::this_thread::sleep_for (std::chrono::milliseconds (corvo::AnalyzerFeed::pollTimeoutMs + 100));
    editor->runTimerTick();
    EXPECT_EQ (editor->getRingFill(), 0);
    view->events.clear();
    editor->runTimerTick();
    EXPECT_TRUE (view->take ("analyzer").empty());
}

TEST_F (Events, HostFsIsSentOnceAndAgainWhenTheRateMoves)
{
    editor->runTimerTick();
    EXPECT_TRUE (view->take ("hostFs").empty()); // not prepared: rate 0

    processor.setRateAndBufferSizeDetails (48000.0, 512);
    editor->runTimerTick();
    editor->runTimerTick();
    auto sent = view->take ("hostFs");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ ((double) sent[0].payload, 48000.0);

    processor.setRateAndBufferSizeDetails (48000.4, 512);
    editor->runTimerTick();
    EXPECT_TRUE (view->take ("hostFs").empty());

    processor.setRateAndBufferSizeDetails (44100.0, 512);
    editor->runTimerTick();
    sent = view->take ("hostFs");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ ((double) sent[0].payload, 44100.0);
}

TEST_F (Events, BandDynOnlyWhileABandIsDynamic)
{
    editor->runTimerTick();
    EXPECT_TRUE (view->take ("bandDyn").empty());

    processor.getParameterTree().getParameter ("b24_dynOn")->setValueNotifyingHost (1.0f);
    editor->runTimerTick();
    const auto sent = view->take ("bandDyn");
    ASSERT_EQ (sent.size(), 1u);
    ASSERT_EQ (sent[0].payload.size(), 48);
    EXPECT_EQ ((float) sent[0].payload[0], processor.bandDynMeters()[0].load());
    EXPECT_EQ ((float) sent[0].payload[47], processor.bandDynMeters()[47].load());
}

TEST_F (Events, AHiddenPageGetsNoEvents)
{
    view->visibleForTest = false;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.getParameterTree().getParameter ("b1_dynOn")->setValueNotifyingHost (1.0f);
    editor->runTimerTick();
    EXPECT_TRUE (view->events.empty());
}

TEST_F (Events, TheTickRunsWhileAudioPlaysOnItsOwnThread)
{
    // As in a host: the audio thread processes a dynamic band while the message thread ticks, moves
    // parameters and holds and ends a solo. Every spectrum and meter the page gets is finite and in
    // range; a ThreadSanitizer build (scripts/tsan.sh) checks the hand-over itself.
    processor.getParameterTree().getParameter ("b3_dynOn")->setValueNotifyingHost (1.0f);
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    editor->runTimerTick();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            for (long n = 0; ! stop.load(); ++blocks)
            {
                for (int k = 0; k < 256; ++k, ++n)
                {
                    const auto v = (float) std::sin (2.0 * 3.14159265358979 * 1000.0 * (double) n / 48000.0);
                    buffer.setSample (0, k, v);
                    buffer.setSample (1, k, v);
                }
                processor.processBlock (buffer, midi);
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });

    int spectra = 0;
    auto* gain = processor.getParameterTree().getParameter ("b3_gain");
    for (int tick = 0; tick < 120 || spectra < 2; ++tick)
    {
        gain->setValueNotifyingHost ((float) (tick % 10) / 10.0f);
        call ("soloBand", { tick % 20 < 10 ? 2 : -1 });
        editor->runTimerTick();
        for (const auto& e : view->take ("analyzer"))
        {
            ++spectra;
            ASSERT_EQ (e.payload.size(), 240);
            for (int i = 0; i < e.payload.size(); ++i)
                ASSERT_TRUE (std::isfinite ((double) e.payload[i]) && (double) e.payload[i] >= -80.0 &&
                             (double) e.payload[i] <= 0.0);
        }
        for (const auto& e : view->take ("bandDyn"))
            for (int i = 0; i < e.payload.size(); ++i)
                ASSERT_TRUE (std::isfinite ((double) e.payload[i]));
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        ASSERT_LT (tick, 5000) << "no spectra after " << blocks.load() << " blocks";
    }
    call ("soloBand", { -1 });
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
}

} // namespace
