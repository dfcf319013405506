/*
 * Tests how a plug-in argument becomes a PluginReference (format, location and bundle flag), and
 * how absolute IRIs are pulled from an LV2 manifest. Names ending in .vst3 or .lv2, in any letter
 * case, become absolute paths with no trailing slash. Text with a URI scheme becomes an LV2 URI
 * that is not a bundle. An explicit format overrides the name, and names that fit none of these
 * are refused with a usage error.
 */
#include "PluginReference.h"
#include "BenchError.h"

#include <gtest/gtest.h>

namespace corvo::bench
{
namespace
{
    // Relative names resolve against the current working directory, so the expected paths are
    // built the same way.
    juce::String cwd (const char* relative)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (relative).getFullPathName();
    }

    TEST (PluginReference, TellsTheFormatFromTheNameOrTheOption)
    {
        // A real directory with no telling extension, used to check that a folder is taken as a
        // bundle under either explicit format.
        const auto folder = juce::File::createTempFile ("bundle");
        ASSERT_TRUE (folder.createDirectory());
        const auto folderPath = folder.getFullPathName();

        struct Case
        {
            juce::String plugin;
            PluginFormat requested;
            PluginReference expected;
        };

        // A trailing slash is dropped from bundle paths. A '#' fragment stays part of an LV2 URI.
        const Case cases[] = {
            { "/opt/Eq.vst3", PluginFormat::automatic, { PluginFormat::vst3, "/opt/Eq.vst3", true } },
            { "/opt/Eq.vst3/", PluginFormat::automatic, { PluginFormat::vst3, "/opt/Eq.vst3", true } },
            { "build/Sorrel EQ.VST3",
              PluginFormat::automatic,
              { PluginFormat::vst3, cwd ("build/Sorrel EQ.VST3"), true } },
            { "/usr/lib/lv2/eq.lv2/", PluginFormat::automatic, { PluginFormat::lv2, "/usr/lib/lv2/eq.lv2", true } },
            { "eq.lv2", PluginFormat::automatic, { PluginFormat::lv2, cwd ("eq.lv2"), true } },
            { "http://lsp-plug.in/plugins/lv2/para_equalizer_x32_stereo",
              PluginFormat::automatic,
              { PluginFormat::lv2, "http://lsp-plug.in/plugins/lv2/para_equalizer_x32_stereo", false } },
            { "http://gareus.org/oss/lv2/fil4#stereo",
              PluginFormat::automatic,
              { PluginFormat::lv2, "http://gareus.org/oss/lv2/fil4#stereo", false } },
            { "urn:x:eq", PluginFormat::automatic, { PluginFormat::lv2, "urn:x:eq", false } },
            { "urn:x:eq", PluginFormat::lv2, { PluginFormat::lv2, "urn:x:eq", false } },
            { folderPath, PluginFormat::lv2, { PluginFormat::lv2, folderPath, true } }, // a folder is a bundle
            { folderPath, PluginFormat::vst3, { PluginFormat::vst3, folderPath, true } },
            { "plain-name", PluginFormat::vst3, { PluginFormat::vst3, cwd ("plain-name"), true } },
            { "x.lv2", PluginFormat::vst3, { PluginFormat::vst3, cwd ("x.lv2"), true } }, // the option wins
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.plugin);
            const auto resolved = resolvePluginReference (c.plugin, c.requested);
            EXPECT_EQ (resolved.format, c.expected.format);
            EXPECT_EQ (resolved.location, c.expected.location);
            EXPECT_EQ (resolved.isBundle, c.expected.isBundle);
        }

        folder.deleteRecursively();
    }

    TEST (PluginReference, RefusesANameThatTellsNoFormat)
    {
        // Each of these fails to name a format: no extension, a colon after a path prefix, an
        // extensionless absolute path, and a scheme beginning with a digit.
        for (const auto* plugin : { "plain-name", "./a:b", "/opt/eq", "1x:y" })
        {
            SCOPED_TRACE (plugin);

            try
            {
                resolvePluginReference (plugin, PluginFormat::automatic);
                ADD_FAILURE() << "accepted";
            }
            catch (const BenchError& error)
            {
                EXPECT_EQ (error.getCode(), ExitCode::usage);
                // The message must point the user to the option that settles the format.
                EXPECT_TRUE (juce::String (error.what()).contains ("add --format")) << error.what();
            }
        }
    }

    // The expected IRIs are listed once each, in order of first appearance. The repeated mono
    // subject, the relative references eq.so and eq.ttl, and the '<' and '>' in the comment line
    // contribute nothing.
    TEST (PluginReference, FindsTheAbsoluteIrisOfAManifest)
    {
        // Shaped like the manifests found in the wild: prefixes, relative references, two plug-ins,
        // a UI, a repeated subject, IRIs on one line, and a comment holding a comparison.
        const auto manifest = R"(@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
# gain < 0 dB means cut > nothing
<https://example.org/eq#mono>
    a lv2:Plugin ;
    lv2:binary <eq.so> ;
    rdfs:seeAlso <eq.ttl> .
<https://example.org/eq#stereo> a lv2:Plugin ; lv2:binary <eq.so> ; rdfs:seeAlso <eq.ttl> .
<https://example.org/eq#ui> a <http://lv2plug.in/ns/extensions/ui#X11UI> .
<https://example.org/eq#mono> rdfs:label "Eq" .
)";

        const juce::StringArray expected {
            "http://lv2plug.in/ns/lv2core#", "http://www.w3.org/2000/01/rdf-schema#",
            "https://example.org/eq#mono",   "https://example.org/eq#stereo",
            "https://example.org/eq#ui",     "http://lv2plug.in/ns/extensions/ui#X11UI"
        };

        EXPECT_EQ (absoluteIrisIn (manifest), expected);
        // An unclosed '<' yields no IRI rather than a partial one.
        EXPECT_TRUE (absoluteIrisIn ("<unterminated").isEmpty());
    }
} // namespace
} // namespace corvo::bench
