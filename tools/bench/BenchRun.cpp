/*
 * Builds one BenchResult: it copies the labels and settings, sets the instance up, times it
 * through timeBlocks, then reduces the measurement to block statistics, a level change and a CPU
 * share.
 */
#include "BenchRun.h"

#include "BlockTimer.h"
#include "PluginSetup.h"

namespace corvo::bench
{

BenchResult runBenchmark (juce::AudioPluginInstance& instance, const juce::String& format, const juce::String& location,
                          const BenchOptions& options)
{
    BenchResult result;
    result.pluginName = instance.getName();
    result.format = format;
    result.location = location;
    result.sampleRate = options.sampleRate;
    result.blockSize = options.blockSize;
    result.channels = options.channels;

    useChannels (instance, options.channels);
    instance.prepareToPlay (options.sampleRate, options.blockSize);
    result.parameters = applyAssignments (instance, options.assignments);

    const auto measurement = timeBlocks (instance, options);
    result.latencySamples = measurement.latencySamples;
    result.warmupBlocks = measurement.warmupBlocks;
    result.stats = summariseBlockTimes (measurement.blockMicros, options.blockSize, options.sampleRate);
    result.levelChangeDb = levelChangeDb (measurement.inputEnergy, measurement.outputEnergy);

    // This is the audio actually measured, counted in whole blocks. The default 938 blocks of 512
    // at 48000 Hz hold about 10.005 s, so 5.0 s of thread CPU time gives a share near 0.5.
    const auto audioSeconds = (double) result.stats.numBlocks * options.blockSize / options.sampleRate;
    result.threadCpuShare = measurement.threadCpuSeconds / audioSeconds;
    return result;
}

} // namespace corvo::bench
