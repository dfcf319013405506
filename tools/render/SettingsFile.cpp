/*
 * Reads a settings file into the processor and turns the processor's current state back into
 * bytes. loadSettingsFile checks that the file exists and is not too large, loads the whole file
 * into memory, and lets parseSettings choose the format from the first four bytes: a block prefix
 * goes to readStateBlock, and anything else goes to readStateXml. The resulting element must carry
 * stateRootTag before restoreStateFromXml sees it, and each failure becomes a RenderError that
 * names the file. serialiseSettings goes the other way, through either getStateInformation or the
 * parameter tree's XML text.
 */
#include "SettingsFile.h"

#include "RenderError.h"
#include "plugin/StateXmlReader.h"

#include <cstring>

namespace corvo::render
{

namespace
{
    /** Far above any real settings file (the full tree is about 30 kB), so a wrong path such as an
        audio file is rejected without reading it all. */
    constexpr juce::int64 maximumSettingsBytes = 16 * 1024 * 1024;

    constexpr const char blockMagic[] = { 'V', 'C', '2', '!' };

    // Always throws ExitCode::malformedState with the full path followed by `problem`, so each
    // problem is worded to continue the phrase "settings file '...' ".
    [[noreturn]] void malformed (const juce::File& file, const juce::String& problem)
    {
        throw RenderError (ExitCode::malformedState,
                           ("settings file '" + file.getFullPathName() + "' " + problem).toStdString());
    }

    bool startsWithBlockMagic (const juce::MemoryBlock& data)
    {
        // The size test runs before memcmp, so a file shorter than four bytes, empty included, is
        // never over-read and simply falls through to the XML reader.
        return data.getSize() >= sizeof (blockMagic) &&
               std::memcmp (data.getData(), blockMagic, sizeof (blockMagic)) == 0;
    }

    std::unique_ptr<juce::XmlElement> parseSettings (const juce::File& file, const juce::MemoryBlock& data)
    {
        // Once the prefix matches, the data is treated only as a block: a damaged block is
        // reported as such and is never retried as XML.
        if (startsWithBlockMagic (data))
        {
            auto xml = readStateBlock (data.getData(), (int) data.getSize());

            if (xml == nullptr)
                malformed (file, "starts like a settings block but its length or XML is damaged");

            return xml;
        }

        auto read = readStateXml (static_cast<const char*> (data.getData()), data.getSize());

        if (read.element == nullptr)
            malformed (file, "is neither a settings block (\"VC2!\") nor readable XML: it " + read.problem);

        return std::move (read.element);
    }
} // namespace

void loadSettingsFile (CorvoEQAudioProcessor& processor, const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (! file.existsAsFile())
        throw RenderError (ExitCode::inputError,
                           ("settings file '" + path + "' does not exist or is not a file").toStdString());

    // Checked before loading, so an oversized file is refused as malformedState without being
    // read.
    if (file.getSize() > maximumSettingsBytes)
        malformed (file, "is too large to be a settings file");

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        throw RenderError (ExitCode::inputError, ("settings file '" + path + "' is not readable").toStdString());

    const auto xml = parseSettings (file, data);

    // Both formats pass through this check, so a block whose XML has another root is refused
    // before the processor sees it.
    if (! xml->hasTagName (stateRootTag))
        malformed (file, "has the root element <" + xml->getTagName() + ">, not <" + stateRootTag + ">");

    if (! processor.restoreStateFromXml (*xml))
        malformed (file, "was rejected by the processor");
}

bool isBinarySettingsFile (const juce::File& file)
{
    return file.hasFileExtension (".bin");
}

juce::MemoryBlock serialiseSettings (CorvoEQAudioProcessor& processor, bool binary)
{
    juce::MemoryBlock data;

    if (binary)
    {
        processor.getStateInformation (data);
        return data;
    }

    // When createXml gives nothing, `data` stays empty and an empty block is returned.
    if (const auto xml = processor.getParameterTree().copyState().createXml())
    {
        const auto text = xml->toString();
        // getNumBytesAsUTF8 excludes the terminating zero, so the text is stored without one.
        data.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    return data;
}

} // namespace corvo::render
