#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace sorrel::hosttest
{

/** The plug-in formats whose built bundles the host tests load. */
enum class Format
{
    vst3,
    lv2
};

/** "VST3" or "LV2", for test names and messages. */
std::string formatName (Format format);

/** Prints a Format as its name, so gtest (and the CTest names it discovers) show "VST3" and "LV2". */
inline void PrintTo (Format format, std::ostream* os)
{
    *os << formatName (format);
}

/** gtest parameter printer, so parameterised test names read "Formats/VST3" and "Formats/LV2". */
struct FormatName
{
    std::string operator() (const testing::TestParamInfo<Format>& info) const { return formatName (info.param); }
};

/** The framework's VST3 and LV2 hosting objects, shared by every test in the process.

    LV2PluginFormat builds a lilv world and scans the default LV2 folders when it is constructed, which
    is slow, so one instance serves all tests. Created on first use; main destroys it before the
    message manager goes away, because the LV2 world outlives every plug-in instance that holds it.

    Threading: message thread only.
*/
class PluginFormats
{
public:
    /** The shared instance, created on first call. */
    static PluginFormats& get();

    /** Destroys the shared instance; called by main after the last test. */
    static void shutdown();

    /** Describes the built bundle of a format; empty (and `error` set) when it cannot be found. */
    juce::PluginDescription describeBuiltBundle (Format format, juce::String& error);

    /** Creates an instance of the built bundle at the given rate and block size; nullptr and `error`
        set when that fails. Synchronous: both formats allow creation on the message thread. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (Format format, double sampleRate, int blockSize,
                                                               juce::String& error);

private:
    PluginFormats();

    juce::AudioPluginFormat& formatFor (Format format);

    juce::VST3PluginFormat vst3;
#if JUCE_PLUGINHOST_LV2
    juce::LV2PluginFormat lv2;
    bool lv2BundleFolderScanned = false;
#endif
};

} // namespace sorrel::hosttest
