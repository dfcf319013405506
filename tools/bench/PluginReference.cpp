/*
 * Classifies the PLUGIN argument as a VST3 bundle, an LV2 bundle or an LV2 URI, and pulls
 * candidate plug-in URIs out of a bundle manifest. Both rest on startsWithScheme, which tells a
 * URI from a path by its leading scheme.
 */
#include "PluginReference.h"

#include "BenchError.h"

namespace corvo::bench
{

namespace
{
    /** True when `text` starts with a URI scheme: a letter, then letters, digits, '+', '-' or '.',
        then ':' (RFC 3986). A path ("./a:b", "/x") never does. */
    bool startsWithScheme (const juce::String& text)
    {
        const auto colon = text.indexOfChar (':');

        // No colon gives -1 and a leading colon gives 0; both fail, as does a first character that
        // is not a letter.
        if (colon < 1 || ! juce::CharacterFunctions::isLetter (text[0]))
            return false;

        return text.substring (0, colon).containsOnly (
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
    }

    juce::String absolutePath (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName();
    }
} // namespace

PluginReference resolvePluginReference (const juce::String& plugin, PluginFormat requested)
{
    // Trailing slashes are cut so that "eq.lv2/" still ends in ".lv2", and bundle paths come out
    // without them.
    const auto trimmed = plugin.trimCharactersAtEnd ("/");

    if (requested == PluginFormat::vst3 ||
        (requested == PluginFormat::automatic && trimmed.endsWithIgnoreCase (".vst3")))
        return { PluginFormat::vst3, absolutePath (trimmed), true };

    if (trimmed.endsWithIgnoreCase (".lv2") ||
        (requested == PluginFormat::lv2 && juce::File (absolutePath (trimmed)).isDirectory()))
        return { PluginFormat::lv2, absolutePath (trimmed), true };

    // The URI is kept exactly as written, neither trimmed nor made absolute.
    if (requested == PluginFormat::lv2 || startsWithScheme (plugin))
        return { PluginFormat::lv2, plugin, false };

    throw BenchError (ExitCode::usage, ("cannot tell whether \"" + plugin +
                                        "\" is a VST3 or an LV2 plug-in; name a .vst3 or .lv2 bundle, an LV2 "
                                        "URI, or add --format")
                                           .toStdString());
}

juce::StringArray absoluteIrisIn (const juce::String& turtle)
{
    juce::StringArray iris;
    auto rest = turtle.getCharPointer();

    for (;;)
    {
        const auto open = juce::CharacterFunctions::find (rest, (juce::juce_wchar) '<');

        // find returns a pointer at the terminator when the character is absent, which isEmpty
        // detects; an unclosed '<' ends the scan.
        if (open.isEmpty())
            break;

        const auto close = juce::CharacterFunctions::find (open + 1, (juce::juce_wchar) '>');

        if (close.isEmpty())
            break;

        const auto iri = juce::String (open + 1, close);

        // Whitespace inside <> means this was no IRI (a comparison in a literal, say).
        if (startsWithScheme (iri) && ! iri.containsAnyOf (" \t\r\n"))
            iris.addIfNotAlreadyThere (iri);

        // Scanning resumes after the '>', so "<a:x> <b:y>" yields both IRIs.
        rest = close + 1;
    }

    return iris;
}

} // namespace corvo::bench
