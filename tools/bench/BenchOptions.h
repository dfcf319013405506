#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corvo::bench
{

/** Which hosting code loads the plug-in. */
enum class PluginFormat
{
    automatic, ///< decided from the PLUGIN argument (see resolvePluginReference)
    vst3,
    lv2
};

/** One --set argument, as written: the parameter's ID or name and the value text. */
struct ParameterAssignment
{
    juce::String parameter;
    juce::String value;
};

/** Everything the command line asks for. Defaults are the ones --help documents. */
struct BenchOptions
{
    static constexpr double defaultSampleRate = 48000.0;
    static constexpr int defaultBlockSize = 512;
    static constexpr double defaultSeconds = 10.0;
    static constexpr double defaultWarmupSeconds = 0.5;
    static constexpr int defaultChannels = 2;

    bool showHelp = false;
    bool listParameters = false;
    bool json = false;

    juce::String plugin; ///< a .vst3 bundle, an LV2 bundle or an LV2 URI
    PluginFormat format = PluginFormat::automatic;
    std::vector<ParameterAssignment> assignments; ///< in command-line order

    double sampleRate = defaultSampleRate;
    int blockSize = defaultBlockSize;
    double seconds = defaultSeconds; ///< audio measured, after the warm-up
    double warmupSeconds = defaultWarmupSeconds; ///< audio run before measuring, not timed
    int channels = defaultChannels;

    /** Blocks in the measured part: enough to cover `seconds`, the last one whole. */
    int measuredBlocks() const noexcept;

    /** Blocks run before measuring: enough to cover `warmupSeconds`, and never fewer than a few,
        so that a plug-in has run its first-block paths before the clock starts. */
    int warmupBlocks() const noexcept;

    /** Blocks run after the measurement to compare the output level with the input's: half a
        second's worth, and at least as many as the warm-up's minimum. */
    int levelBlocks() const noexcept;
};

} // namespace corvo::bench
