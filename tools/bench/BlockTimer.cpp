#include "BlockTimer.h"

#include "NoiseSource.h"

#include <chrono>
#include <ctime>

namespace corvo::bench
{

namespace
{
    /** After the warm-up, blocks keep running with the message loop between them for this long, as in
        a host whose message thread runs beside the audio: a plug-in may post its reports (latency)
        from a timer (ours runs one every 100 ms), and an LV2 host reads the latency port only after a
        block. */
    constexpr double settleMs = 300.0;
    constexpr int messageSliceMs = 1;

    constexpr double nanosPerSecond = 1.0e9;

    double threadCpuSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + (double) now.tv_nsec / nanosPerSecond;
    }

    /** Feeds the plug-in one block, which `noise` fills first. */
    struct BlockFeeder
    {
        juce::AudioPluginInstance& instance;
        NoiseSource noise;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        int noiseChannels;
        int blockSize;

        BlockFeeder (juce::AudioPluginInstance& instanceIn, int blockSizeIn)
            : instance (instanceIn), noise (instanceIn.getMainBusNumInputChannels()),
              buffer (juce::jmax (1, instanceIn.getTotalNumInputChannels(), instanceIn.getTotalNumOutputChannels()),
                      blockSizeIn),
              noiseChannels (instanceIn.getMainBusNumInputChannels()), blockSize (blockSizeIn)
        {
        }

        void refill() { noise.fill (buffer, noiseChannels, blockSize); }

        /** Sum of squares of the first `numChannels` channels of the buffer. */
        double energy (int numChannels) const
        {
            double sum = 0.0;

            for (int channel = 0; channel < juce::jmin (numChannels, buffer.getNumChannels()); ++channel)
            {
                const auto* samples = buffer.getReadPointer (channel);

                for (int i = 0; i < blockSize; ++i)
                    sum += (double) samples[i] * samples[i];
            }

            return sum;
        }

        void process()
        {
            instance.processBlock (buffer, midi);
            midi.clear();
        }
    };
} // namespace

Measurement timeBlocks (juce::AudioPluginInstance& instance, const BenchOptions& options)
{
    using Clock = std::chrono::steady_clock;

    Measurement result;
    result.warmupBlocks = options.warmupBlocks();
    result.blockMicros.resize ((size_t) options.measuredBlocks());

    BlockFeeder feeder (instance, options.blockSize);
    {
        const juce::ScopedNoDenormals noDenormals;

        for (int i = 0; i < result.warmupBlocks; ++i)
        {
            feeder.refill();
            feeder.process();
        }
    }

    const auto settleUntil = juce::Time::getMillisecondCounterHiRes() + settleMs;

    while (juce::Time::getMillisecondCounterHiRes() < settleUntil)
    {
        {
            const juce::ScopedNoDenormals noDenormals;
            feeder.refill();
            feeder.process();
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (messageSliceMs);
    }

    result.latencySamples = instance.getLatencySamples();

    {
        const juce::ScopedNoDenormals noDenormals;
        const auto cpuStart = threadCpuSeconds();

        for (auto& micros : result.blockMicros)
        {
            feeder.refill();
            const auto start = Clock::now();
            feeder.process();
            const auto end = Clock::now();
            micros = std::chrono::duration<double, std::micro> (end - start).count();
        }

        result.threadCpuSeconds = threadCpuSeconds() - cpuStart;

        // Levels come from blocks of their own, so that measuring them costs the timed loop nothing.
        const auto outputChannels = instance.getMainBusNumOutputChannels();

        for (int i = 0; i < options.levelBlocks(); ++i)
        {
            feeder.refill();
            result.inputEnergy += feeder.energy (feeder.noiseChannels);
            feeder.process();
            result.outputEnergy += feeder.energy (outputChannels);
        }
    }

    instance.releaseResources();
    return result;
}

} // namespace corvo::bench
