/*
 * Keeps one lazily created set of VST3 and LV2 hosting objects for the whole process and turns a
 * format's built bundle into a running plug-in instance. get creates the shared object on its
 * first call and shutdown destroys it. createInstance first asks describeBuiltBundle for exactly
 * one description, then hands that description to the matching format object. Failures come back
 * as text in the caller's error string rather than as exceptions.
 */
#include "PluginFormats.h"

#include "HostTestPaths.h"

namespace sorrel::hosttest
{

namespace
{
    std::unique_ptr<PluginFormats>& sharedFormats()
    {
        // get and shutdown both reach this one pointer, so after shutdown a later get builds a
        // fresh object.
        static std::unique_ptr<PluginFormats> formats;
        return formats;
    }
} // namespace

std::string formatName (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

PluginFormats::PluginFormats() = default;

PluginFormats& PluginFormats::get()
{
    auto& formats = sharedFormats();

    if (formats == nullptr)
        formats.reset (new PluginFormats());

    return *formats;
}

void PluginFormats::shutdown()
{
    sharedFormats().reset();
}

juce::AudioPluginFormat& PluginFormats::formatFor (Format format)
{
#if JUCE_PLUGINHOST_LV2
    if (format == Format::lv2)
        return lv2;
#endif
    jassert (format == Format::vst3);
    return vst3;
}

juce::PluginDescription PluginFormats::describeBuiltBundle (Format format, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;

    if (format == Format::vst3)
    {
        vst3.findAllTypesForFile (found, paths::vst3Bundle);
    }
#if JUCE_PLUGINHOST_LV2
    else
    {
        // LV2 plug-ins are found by URI in the folders the lilv world has loaded; add the folder that
        // holds the bundle under test (only it: the build's LV2 folder contains nothing else).
        if (! lv2BundleFolderScanned)
        {
            const auto folder = juce::File (paths::lv2Bundle).getParentDirectory();
            lv2.searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false, false);
            // The flag keeps the folder scan to once per shared object, because later calls find
            // the plug-in by URI in the world already loaded.
            lv2BundleFolderScanned = true;
        }

        lv2.findAllTypesForFile (found, paths::lv2PluginUri);
    }
#endif

    // Zero descriptions and several descriptions both fail: the result is an empty description
    // with error set.
    if (found.size() != 1)
    {
        error = juce::String (formatName (format)) + " bundle yields " + juce::String (found.size()) +
                " plug-in descriptions, expected exactly one";
        return {};
    }

    return *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> PluginFormats::createInstance (Format format, double sampleRate,
                                                                          int blockSize, juce::String& error)
{
    const auto description = describeBuiltBundle (format, error);

    // The caller's error string must be empty on entry, since any text in it here is taken as a
    // failure.
    if (error.isNotEmpty())
        return {};

    auto instance = formatFor (format).createInstanceFromDescription (description, sampleRate, blockSize, error);

    // Keeps the documented contract that a null result always comes with error set.
    if (instance == nullptr && error.isEmpty())
        error = "the format returned no instance";

    return instance;
}

} // namespace sorrel::hosttest
