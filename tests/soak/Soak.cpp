// sorrel_soak: hours of a session's worth of abuse in a loop, against a time budget.
//
// Each round picks a sample rate (22.05 to 192 kHz), an announced block size and a channel count,
// prepares (with or without releaseResources first), then plays a few seconds of audio in blocks of
// 0 to 8192 samples (larger than announced too) while it automates random parameters between blocks
// (runs of 32-sample blocks stand for automation every 32 samples), switches phase mode, saturation
// quality and bypass, asks for solos, and a second thread restores saved states while the audio runs.
// The input mixes music-like tones and noise with NaN, infinities, denormals and full-scale squares.
// The FIR worker designs in the background all the while.
//
// A round fails on: an output sample that is not finite, or above +40 dBFS by more than the settings
// can explain (random settings stack boosts: three bells at +24 dB with Amount at 200 % on one
// frequency are +144 dB, so the bound is +40 dB over the most the settings in force could add; a
// filter that runs away passes any such bound within a few samples); an allocation, lock or wait
// on the audio thread (the interposing guard of the real-time tests); a FIR mode whose kernel has not
// arrived within its design and fill time after the last change; a reported latency that differs from
// the delay of an impulse through the settled, flat processor. A crash or a sanitizer report ends the
// process. Exit 0 when every round passed, 1 otherwise.
//
// Usage: sorrel_soak [--seconds S] [--seed N] [--mode all|0|1|2|3]

#include "AudioThread.h"
#include "GuardedBlock.h"
#include "RealtimeGuard.h"
#include "plugin/PluginProcessor.h"
#include "support/MessageLoop.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using corvo::realtime::AudioThread;
using corvo::realtime::OnViolation;
using corvo::realtime::ViolationLog;

constexpr int largestBlock = 8192;
constexpr float absurdLevel = 100.0f; // +40 dBFS
constexpr double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
constexpr int announcedBlocks[] = { 32, 64, 256, 512, 1024, 4096 };

struct Options
{
    double seconds = 60.0;
    juce::int64 seed = 1;
    int mode = -1; // -1: every mode in turn
};

Options parse (int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        const juce::String next = i + 1 < argc ? juce::String (argv[i + 1]) : juce::String();
        if (a == "--seconds" && next.isNotEmpty())
            o.seconds = next.getDoubleValue(), ++i;
        else if (a == "--seed" && next.isNotEmpty())
            o.seed = next.getLargeIntValue(), ++i;
        else if (a == "--mode" && next.isNotEmpty())
            o.mode = next == "all" ? -1 : juce::jlimit (0, 3, next.getIntValue()), ++i;
        else
        {
            std::fprintf (stderr, "usage: sorrel_soak [--seconds S] [--seed N] [--mode all|0|1|2|3]\n");
            std::exit (2);
        }
    }
    return o;
}

class Soak
{
public:
    Soak (const Options& o) : options (o), random (o.seed)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                byId[ranged->getParameterID()] = ranged;
        storage.setSize (2, largestBlock);
    }

    /** Runs rounds until the time budget is spent; the number of failed rounds. */
    int run()
    {
        const auto start = std::chrono::steady_clock::now();
        const auto elapsed = [start]
        { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); };

        int failures = 0;
        while (elapsed() < options.seconds)
        {
            const auto mode = options.mode >= 0 ? options.mode : rounds % 4;
            if (! round (mode))
                ++failures;
            ++rounds;
            if (rounds % 10 == 0)
                std::printf ("soak: %d rounds, %.0f s of audio, %.0f s elapsed, %d failed\n", rounds, audioSeconds,
                             elapsed(), failures);
        }
        std::printf ("soak: %d rounds (%.0f s of audio, %lld blocks, %d state restores) in %.0f s, %d failed\n", rounds,
                     audioSeconds, (long long) blocks, restores.load(), elapsed(), failures);
        return failures;
    }

private:
    void set (const juce::String& id, float plain)
    {
        if (auto* p = byId[id])
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    float plain (const juce::String& id)
    {
        auto* p = byId[id];
        return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
    }

    /** The most, in dB, that the settings in force can lift a full-scale input: every band's boost
        (its gain scaled by Amount, and its dynamic range), the output gain, and a generous 36 dB for
        the passive section, air, tilt and the saturation's make-up. */
    float largestBoostDb()
    {
        const auto amount = juce::jlimit (0.0f, 2.0f, plain ("amount") / 100.0f);
        float db = juce::jmax (0.0f, plain ("output")) + 36.0f;
        for (int b = 1; b <= 24; ++b)
        {
            const auto prefix = "b" + juce::String (b) + "_";
            if (plain (prefix + "on") < 0.5f)
                continue;
            db += juce::jmax (0.0f, plain (prefix + "gain") * juce::jmax (1.0f, amount));
            if (plain (prefix + "dynOn") > 0.5f)
                db += std::abs (plain (prefix + "dynRange"));
        }
        return db;
    }

    /** The largest boost of any settings in force within the last three seconds of wall time. The
        FIR modes play a kernel designed from the settings of a design earlier, and the other thread's
        state restores change every setting between two blocks, so a block can still carry what was
        set just before; a blow-up grows past any such bound all the same. */
    float recentBoostDb()
    {
        const auto bucket = juce::Time::getMillisecondCounter() / boostBucketMs;
        auto& slot = boostBuckets[bucket % boostBuckets.size()];
        if (slot.first != bucket)
            slot = { bucket, -1000.0f };
        slot.second = juce::jmax (slot.second, largestBoostDb());
        auto db = -1000.0f;
        for (const auto& [when, value] : boostBuckets)
            if (bucket - when < (juce::uint32) boostBuckets.size())
                db = juce::jmax (db, value);
        return db;
    }

    void fail (const std::string& what)
    {
        if (failureText.empty())
            failureText = what;
    }

    /** One round in `mode`; true when nothing went wrong. */
    bool round (int mode)
    {
        failureText.clear();
        const auto rate = rates[random.nextInt ((int) std::size (rates))];
        const auto announced = announcedBlocks[random.nextInt ((int) std::size (announcedBlocks))];
        const auto channels = random.nextBool() ? 2 : 1;

        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
        set ("phaseMode", (float) mode);
        set ("satQuality", (float) random.nextInt (3));

        if (random.nextBool())
            processor.releaseResources();
        juce::AudioProcessor::BusesLayout layout;
        const auto set_ = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        layout.inputBuses.add (set_);
        layout.outputBuses.add (set_);
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (rate, announced);
        processor.prepareToPlay (rate, announced);
        numChannels = channels;
        sampleRate = rate;

        // A second thread restores saved states while the audio plays, as a host loading a preset.
        std::atomic<bool> stop { false };
        const auto saved = savedStates();
        std::thread restorer (
            [&]
            {
                juce::Random r (options.seed + rounds);
                while (! stop.load())
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (20 + r.nextInt (200)));
                    const auto& state = saved[(size_t) r.nextInt ((int) saved.size())];
                    processor.setStateInformation (state.getData(), (int) state.getSize());
                    ++restores;
                }
            });

        // Two to four seconds of audio with everything moving.
        const auto audioTarget = (juce::int64) (rate * (2.0 + 2.0 * random.nextDouble()));
        juce::int64 played = 0;
        while (played < audioTarget && failureText.empty())
        {
            const auto runOfSmall = random.nextInt (8) == 0;
            const auto count = runOfSmall ? 64 : 1;
            for (int b = 0; b < count && failureText.empty(); ++b)
            {
                automate (runOfSmall ? 2 : 6);
                const auto n = runOfSmall ? 32 : pickBlockSize (announced);
                play (n);
                played += n;
            }
            // Room for the worker, and the message loop (latency reports, restores' updates) runs.
            if (random.nextInt (16) == 0)
                corvo::test::pumpMessagesUntil ([] { return false; }, 2);
        }
        stop.store (true);
        restorer.join();

        if (failureText.empty())
            settleAndMeasure (mode, announced);

        if (! failureText.empty())
            std::printf ("soak: round %d FAILED (mode %d, %.0f Hz, block %d, %d channel(s), seed %lld): %s\n", rounds,
                         mode, rate, announced, channels, (long long) options.seed, failureText.c_str());
        return failureText.empty();
    }

    int pickBlockSize (int announced)
    {
        switch (random.nextInt (6))
        {
            case 0:
                return 0;
            case 1:
                return 1 + random.nextInt (7);
            case 2:
                return announced + random.nextInt (largestBlock - announced + 1); // more than announced
            default:
                return random.nextInt (announced + 1);
        }
    }

    /** Random parameters to random values; now and then a mode, quality, bypass or solo change. */
    void automate (int edits)
    {
        auto& parameters = processor.getParameters();
        for (int e = 0; e < edits; ++e)
        {
            auto* p = parameters[random.nextInt (parameters.size())];
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getParameterID() == "phaseMode" || ranged->getParameterID() == "satQuality")
                    continue;
            p->setValueNotifyingHost (random.nextFloat());
        }
        if (random.nextInt (400) == 0)
            set ("phaseMode", (float) random.nextInt (4));
        if (random.nextInt (200) == 0)
            set ("satQuality", (float) random.nextInt (3));
        if (random.nextInt (100) == 0)
            set ("bypass", random.nextBool() ? 1.0f : 0.0f);
        if (random.nextInt (50) == 0)
        {
            processor.requestSolo (random.nextInt (26) - 1);
        }
    }

    void fillInput (int n)
    {
        const auto kind = random.nextInt (10);
        const auto step = juce::MathConstants<double>::twoPi / sampleRate;
        for (int i = 0; i < n; ++i)
        {
            const auto t = phase + step * i;
            float v = 0.3f * (float) std::sin (220.0 * t) + 0.2f * (float) std::sin (3150.0 * t + 0.5) +
                      0.1f * (2.0f * random.nextFloat() - 1.0f);
            switch (kind)
            {
                case 0:
                    v = std::sin (97.0 * t) >= 0.0 ? 1.0f : -1.0f; // full-scale square
                    break;
                case 1:
                    v *= 1.0e-39f; // denormals
                    break;
                case 2:
                    if (random.nextInt (512) == 0)
                        v = std::numeric_limits<float>::quiet_NaN();
                    break;
                case 3:
                    if (random.nextInt (512) == 0)
                        v = random.nextBool() ? std::numeric_limits<float>::infinity()
                                              : -std::numeric_limits<float>::infinity();
                    break;
                default:
                    break;
            }
            for (int c = 0; c < numChannels; ++c)
                storage.setSample (c, i, c == 0 ? v : 0.8f * v);
        }
        phase = std::fmod (phase + step * n, 1.0e6);
    }

    /** One guarded block of `n` samples; records the first fault. */
    void play (int n)
    {
        fillInput (n);
        recentBoostDb(); // the settings this block starts from
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), numChannels, n);
        ViolationLog log;
        const std::function<void()> job = [&]
        { corvo::realtime::processGuardedBlock (processor, block, midi, log, OnViolation::record); };
        audio.run (job);
        ++blocks;
        audioSeconds += n / sampleRate;

        if (log.total() > 0)
            fail ("audio thread: " + log.describe());
        const auto boostDb = recentBoostDb();
        const auto bound = absurdLevel * juce::Decibels::decibelsToGain (boostDb, -1000.0f);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
            {
                const auto y = block.getSample (c, i);
                if (! std::isfinite (y) || std::abs (y) > bound)
                {
                    fail ("output sample " + std::to_string (i) + " of a " + std::to_string (n) + "-sample block is " +
                          std::to_string (y) + " (settings of the last 3 s boost by at most " +
                          std::to_string (boostDb) + " dB, those now by " + std::to_string (largestBoostDb()) + " dB)");
                    return;
                }
            }
    }

    /** Flat settings, no more changes: the kernel must arrive, and an impulse must come out exactly
        the reported latency later. */
    void settleAndMeasure (int mode, int announced)
    {
        const auto quality = plain ("satQuality");
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
        set ("phaseMode", (float) mode);
        set ("satQuality", quality);
        processor.requestSolo (-1);

        // One block first: a state restored just before (the restorer's last one lands while it is
        // joined) or the mode change reaches the audio thread, and invalidates what was designed.
        // Then the worker's design of these settings (tens of milliseconds; twenty seconds of wall
        // time leave room for a machine loaded many times over). Then the engine takes it over and
        // fills its delay line: that is counted in audio, since how fast silence is fed here depends
        // on the load, and twice the latency plus a margin is far more than any mode needs. Should the
        // kernel stop being current meanwhile, the fill starts over behind a new wait for the worker.
        silence (announced);
        const auto awaitDesign = [&]
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 20000;
            while (! processor.isKernelCurrent() && juce::Time::getMillisecondCounter() < deadline)
            {
                silence (announced);
                corvo::test::pumpMessagesUntil ([] { return false; }, 1);
            }
            if (processor.isKernelCurrent())
                return true;
            fail ("the worker published no kernel for mode " + std::to_string (mode) + " within 20 s");
            return false;
        };

        const auto& engines = processor.getPhaseEngines();
        const auto taken = [&]
        {
            const auto kind = corvo::phase::phaseModeFromIndex (mode);
            return engines.consumedGeneration (kind) == engines.publishedGeneration (kind);
        };
        const auto playing = [&]
        {
            return mode == 0 || (taken() && processor.isKernelCurrent() &&
                                 (processor.isConvolutionReady() || processor.isDryReplaced()));
        };
        const auto fillLimit = 2 * (juce::int64) processor.computeLatency() + 65536;
        juce::int64 fed = 0;
        for (int designs = 0; designs < 4 && ! playing(); ++designs)
        {
            if (! awaitDesign())
                return;
            fed = 0;
            for (int i = 0; ! playing() && processor.isKernelCurrent() && fed < fillLimit; ++i)
            {
                silence (announced);
                fed += announced;
                if (i % 16 == 15)
                    corvo::test::pumpMessagesUntil ([] { return false; }, 1);
            }
            if (fed >= fillLimit)
                break;
        }
        if (! playing())
        {
            fail ("the kernel of mode " + std::to_string (mode) + " was published but not playing after " +
                  std::to_string (fed) + " samples (taken " + std::to_string (taken() ? 1 : 0) + ", current " +
                  std::to_string (processor.isKernelCurrent() ? 1 : 0) + ", convolving " +
                  std::to_string (processor.isConvolutionReady() ? 1 : 0) + ", dry " +
                  std::to_string (processor.isDryReplaced() ? 1 : 0) + ")");
            return;
        }

        // Let the smoothers and the bypass fade settle and the latency report catch up, then the impulse.
        for (int i = 0; i < (int) (sampleRate / announced) + 1; ++i)
            silence (announced);
        corvo::test::pumpMessagesUntil ([] { return false; }, 150);
        const auto latency = processor.getLatencySamples();
        const auto length = latency + 4 * announced;
        int peakAt = -1;
        float peak = 0.0f;
        for (int start = 0; start < length; start += announced)
        {
            storage.clear();
            if (start == 0)
                for (int c = 0; c < numChannels; ++c)
                    storage.setSample (c, 0, 1.0f);
            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), numChannels, announced);
            ViolationLog log;
            const std::function<void()> job = [&]
            { corvo::realtime::processGuardedBlock (processor, block, midi, log, OnViolation::record); };
            audio.run (job);
            for (int i = 0; i < announced; ++i)
                if (std::abs (block.getSample (0, i)) > peak)
                    peak = std::abs (block.getSample (0, i)), peakAt = start + i;
        }
        if (peakAt != latency)
            fail ("reported latency " + std::to_string (latency) + ", impulse peak at " + std::to_string (peakAt) +
                  " (" + std::to_string (peak) + ")");
    }

    void silence (int n)
    {
        storage.clear();
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), numChannels, n);
        ViolationLog log;
        const std::function<void()> job = [&]
        { corvo::realtime::processGuardedBlock (processor, block, midi, log, OnViolation::record); };
        audio.run (job);
        if (log.total() > 0)
            fail ("audio thread: " + log.describe());
    }

    /** A few states to restore: the defaults, and settings with bands, passive and saturation on. */
    std::vector<juce::MemoryBlock> savedStates()
    {
        std::vector<juce::MemoryBlock> states (3);
        processor.getStateInformation (states[0]);
        CorvoEQAudioProcessor other;
        other.getParameterTree().getParameter ("b3_on")->setValueNotifyingHost (1.0f);
        other.getParameterTree().getParameter ("b3_gain")->setValueNotifyingHost (0.8f);
        other.getParameterTree().getParameter ("pultec")->setValueNotifyingHost (1.0f);
        other.getStateInformation (states[1]);
        other.getParameterTree().getParameter ("kb2_on")->setValueNotifyingHost (1.0f);
        other.getParameterTree().getParameter ("phaseMode")->setValueNotifyingHost (random.nextFloat());
        other.getStateInformation (states[2]);
        return states;
    }

    Options options;
    juce::Random random;
    CorvoEQAudioProcessor processor;
    std::map<juce::String, juce::RangedAudioParameter*> byId;
    AudioThread audio;
    juce::AudioBuffer<float> storage;
    juce::MidiBuffer midi;
    int numChannels = 2;
    double sampleRate = 48000.0;
    double phase = 0.0;
    int rounds = 0;
    juce::int64 blocks = 0;
    double audioSeconds = 0.0;
    std::atomic<int> restores { 0 };
    std::string failureText;
    static constexpr juce::uint32 boostBucketMs = 100;
    std::array<std::pair<juce::uint32, float>, 30> boostBuckets {};
};
} // namespace

int main (int argc, char** argv)
{
    const auto options = parse (argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    Soak soak (options);
    return soak.run() == 0 ? 0 : 1;
}
