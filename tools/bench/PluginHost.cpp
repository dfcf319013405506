/*
 * Loads one plug-in for the bench: load picks a description through describeVst3 or describeLv2
 * and asks the matching format to instantiate it. The VST3 format is a plain member, while the LV2
 * format is made on first use by lv2Format and shared by every later LV2 call, so its scans stay
 * in place. Bundles are narrowed to exactly one plug-in, and anything that cannot be found or made
 * becomes a BenchError with loadError.
 */
#include "PluginHost.h"

#include "BenchError.h"

namespace corvo::bench
{

namespace
{
    [[noreturn]] void fail (const juce::String& message)
    {
        throw BenchError (ExitCode::loadError, message.toStdString());
    }

    juce::String namesOf (const juce::OwnedArray<juce::PluginDescription>& found)
    {
        juce::StringArray names;

        for (const auto* description : found)
            names.add ("\"" + description->name + "\"");

        return names.joinIntoString (", ");
    }
} // namespace

PluginHost::PluginHost() = default;

PluginHost::~PluginHost()
{
    // Releases the LV2 hosting, and the world it holds, explicitly before the VST3 member goes.
    lv2.reset();
}

juce::LV2PluginFormat& PluginHost::lv2Format()
{
    if (lv2 == nullptr)
    {
        lv2 = std::make_unique<juce::LV2PluginFormat>();
        const auto lv2Path = juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {});

        if (lv2Path.isNotEmpty())
            lv2->searchPathsForPlugins (juce::FileSearchPath (lv2Path.replaceCharacter (':', ';')), false, false);
    }

    return *lv2;
}

juce::PluginDescription PluginHost::describeVst3 (const juce::String& bundle)
{
    if (! juce::File (bundle).exists())
        fail ("no VST3 bundle at " + bundle);

    juce::OwnedArray<juce::PluginDescription> found;
    vst3.findAllTypesForFile (found, bundle);

    if (found.isEmpty())
        fail ("the VST3 hosting finds no plug-in in " + bundle);

    // A bundle with several plug-ins is refused rather than one being picked, and the message
    // names each plug-in found.
    if (found.size() > 1)
        fail (bundle + " holds " + juce::String (found.size()) + " plug-ins (" + namesOf (found) +
              "); sorrel-bench loads bundles that hold one");

    return *found.getFirst();
}

juce::String PluginHost::lv2UriInBundle (const juce::String& bundle)
{
    const auto folder = juce::File (bundle);
    const auto manifest = folder.getChildFile ("manifest.ttl");

    if (! manifest.existsAsFile())
        fail ("no LV2 bundle at " + bundle + " (it has no manifest.ttl)");

    auto& format = lv2Format();

    // Scanning a folder the hosting has already scanned would load its bundles a second time.
    if (! format.getDefaultLocationsToSearch().isFileInPath (folder, false))
        format.searchPathsForPlugins (juce::FileSearchPath (folder.getParentDirectory().getFullPathName()), false,
                                      false);

    juce::StringArray uris;

    // Not every absolute IRI in a manifest names a plug-in; only those the hosting knows as
    // plug-ins are kept.
    for (const auto& iri : absoluteIrisIn (manifest.loadFileAsString()))
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, iri);

        if (! found.isEmpty())
            uris.add (iri);
    }

    if (uris.isEmpty())
        fail ("the LV2 hosting loads no plug-in named in " + manifest.getFullPathName() + "; give its URI");

    if (uris.size() > 1)
        fail (bundle + " holds " + juce::String (uris.size()) + " plug-ins; give one of their URIs as PLUGIN:\n  " +
              uris.joinIntoString ("\n  "));

    return uris[0];
}

juce::PluginDescription PluginHost::describeLv2 (const PluginReference& reference)
{
    // A URI given directly skips the manifest and goes straight to the lookup below.
    const auto uri = reference.isBundle ? lv2UriInBundle (reference.location) : reference.location;

    juce::OwnedArray<juce::PluginDescription> found;
    lv2Format().findAllTypesForFile (found, uri);

    if (found.isEmpty())
        fail ("no LV2 plug-in " + uri + " in ~/.lv2, /usr/lib/lv2, /usr/local/lib/lv2 or LV2_PATH");

    // Several matches for one URI are not refused here; the first is used.
    return *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (const PluginReference& reference, double sampleRate,
                                                             int blockSize)
{
    const auto description =
        reference.format == PluginFormat::vst3 ? describeVst3 (reference.location) : describeLv2 (reference);

    // The same format that produced the description must create the instance, and lv2Format
    // returns the already-scanned LV2 hosting rather than a new one.
    juce::AudioPluginFormat& format = reference.format == PluginFormat::vst3
                                          ? static_cast<juce::AudioPluginFormat&> (vst3)
                                          : static_cast<juce::AudioPluginFormat&> (lv2Format());

    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        fail ("cannot instantiate " + description.name + ": " + (error.isEmpty() ? "no reason given" : error));

    return instance;
}

} // namespace corvo::bench
