// Sixteen instances of the VST3 in one process, as a large session holds them: each in its own phase
// mode, rate and settings, all processing at once on their own host threads. Nothing may leak from
// one to another (each output equals that instance's settings run alone) and memory must not grow
// while they play. SORREL_MANY_INSTANCES_SECONDS sets the audio per instance (default 5; the
// by-hand run uses 60).

#include "HostTestFixture.h"

#include <fstream>
#include <thread>

namespace sorrel::hosttest
{
namespace
{
    constexpr int numInstances = 16;
    constexpr int blockSize = 512;
    constexpr double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0 };

    double secondsOfAudio()
    {
        const auto text = juce::SystemStats::getEnvironmentVariable ("SORREL_MANY_INSTANCES_SECONDS", "5");
        return juce::jlimit (1.0, 3600.0, text.getDoubleValue());
    }

    long residentKilobytes()
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        while (std::getline (status, line))
            if (line.rfind ("VmRSS:", 0) == 0)
                return std::stol (line.substr (6));
        return -1;
    }

    /** Instance i's own settings: its phase mode, rate, and a bell and a cut of its own. */
    std::unique_ptr<HostedPlugin> makeInstance (int i)
    {
        juce::String error;
        auto plugin = HostedPlugin::load (Format::vst3, error);
        EXPECT_NE (plugin, nullptr) << error;
        if (plugin == nullptr)
            return nullptr;
        plugin->setPlainValue ("phaseMode", (float) (i % 4));
        plugin->setPlainValue ("b1_on", 1.0f);
        plugin->setPlainValue ("b1_freq", 200.0f + 150.0f * (float) i);
        plugin->setPlainValue ("b1_gain", (float) (i % 9) - 4.0f);
        plugin->setPlainValue ("b2_on", 1.0f);
        plugin->setPlainValue ("b2_type", 1.0f + (float) (i % 2));
        plugin->setPlainValue ("b2_freq", 40.0f + 10.0f * (float) i);
        plugin->pump (4);
        // Prepared after the values arrived: the FIR kernels are designed in prepare, so what
        // follows does not depend on when the background worker runs.
        plugin->prepare (rates[i % 4], blockSize);
        return plugin;
    }

    /** Instance i's input: its own noise and tone, `blocks` blocks long. */
    juce::AudioBuffer<float> inputFor (int i, int blocks)
    {
        juce::AudioBuffer<float> x (2, blocks * blockSize);
        juce::Random random (1000 + i);
        for (int k = 0; k < x.getNumSamples(); ++k)
        {
            const auto tone = 0.3f * std::sin (0.01f * (float) ((i + 1) * k));
            x.setSample (0, k, tone + 0.2f * (random.nextFloat() * 2.0f - 1.0f));
            x.setSample (1, k, -tone + 0.2f * (random.nextFloat() * 2.0f - 1.0f));
        }
        return x;
    }

    /** Plays `input` through `plugin` in blocks, in place. */
    void play (HostedPlugin& plugin, juce::AudioBuffer<float>& audio)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, blockSize);
            plugin.processor().processBlock (block, midi);
            midi.clear();
        }
    }
} // namespace

TEST (ManyInstances, SixteenInParallelKeepToThemselvesAndMemoryStaysFlat)
{
    const auto blocks = juce::roundToInt (secondsOfAudio() * 48000.0 / blockSize);

    std::vector<std::unique_ptr<HostedPlugin>> instances;
    std::vector<juce::AudioBuffer<float>> outputs;
    for (int i = 0; i < numInstances; ++i)
    {
        instances.push_back (makeInstance (i));
        ASSERT_NE (instances.back(), nullptr);
        outputs.push_back (inputFor (i, blocks));
    }

    // A first second in parallel settles the allocators and the engines; memory is then read
    // before and after the rest.
    const auto warmUpBlocks = juce::jmin (blocks, 100);
    std::vector<juce::AudioBuffer<float>> warmUp;
    for (int i = 0; i < numInstances; ++i)
        warmUp.push_back (inputFor (i, warmUpBlocks));
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < numInstances; ++i)
            threads.emplace_back ([&, i] { play (*instances[(size_t) i], warmUp[(size_t) i]); });
        for (auto& t : threads)
            t.join();
    }
    const auto residentBefore = residentKilobytes();
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < numInstances; ++i)
            threads.emplace_back ([&, i] { play (*instances[(size_t) i], outputs[(size_t) i]); });
        for (auto& t : threads)
            t.join();
    }
    const auto residentAfter = residentKilobytes();
    std::cout << "many instances: " << numInstances << " x " << blocks << " blocks; resident " << residentBefore / 1024
              << " MB before, " << residentAfter / 1024 << " MB after" << std::endl;
    EXPECT_LT (residentAfter - residentBefore, 16 * 1024) << "resident memory grew while the instances played";

    // Each instance alone, from the same prepare, warm-up and input, must give the same output.
    for (int i = 0; i < numInstances; ++i)
    {
        auto alone = makeInstance (i);
        ASSERT_NE (alone, nullptr);
        auto firstSecond = inputFor (i, warmUpBlocks);
        play (*alone, firstSecond);
        auto expected = inputFor (i, blocks);
        play (*alone, expected);

        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < expected.getNumSamples(); ++k)
                worst = juce::jmax (worst, std::abs (expected.getSample (c, k) - outputs[(size_t) i].getSample (c, k)));
        EXPECT_LE (worst, 1.0e-6f) << "instance " << i << " (phase mode " << i % 4 << ", " << rates[i % 4]
                                   << " Hz) differs from itself run alone";
    }
}

} // namespace sorrel::hosttest
