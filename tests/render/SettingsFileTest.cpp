/*
 * Tests the settings file round trip: serialiseSettings turns a processor's parameters into XML or
 * into a binary block, chosen by isBinarySettingsFile from the file, and loadSettingsFile reads
 * either form back into a processor. Loads that fail on malformed content must raise RenderError
 * with ExitCode::malformedState and leave every parameter as it was. A missing file or a directory
 * given as the file raises ExitCode::inputError. allValues snapshots every parameter so
 * comparisons cover all of them, not only the ones assigned.
 */
#include "SettingsFile.h"
#include "ParameterAssignment.h"
#include "RenderError.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace corvo::render
{
namespace
{
    // Values come in getParameters order, so two processors compare equal only if every parameter
    // matches position by position.
    std::vector<float> allValues (CorvoEQAudioProcessor& processor)
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    TEST (SettingsFile, SavedSettingsLoadBackIdenticallyAsXmlAndAsBinaryBlock)
    {
        // One name per format; which of them isBinarySettingsFile treats as binary is up to that
        // function, and the test checks it agrees with the data.
        for (const auto* name : { "settings.xml", "settings.bin" })
        {
            SCOPED_TRACE (name);
            test::TempDirectory dir;
            const auto file = dir / name;

            CorvoEQAudioProcessor source;
            // The assignments cover a gain, an on/off switch, a choice given by its text, a
            // frequency, a boolean and a release time, so several parameter kinds make the round
            // trip.
            for (const auto* text : { "b5_gain=-7.5", "b5_on=on", "phaseMode=Natural Phase", "kb2_freq=3150",
                                      "pultecUnity=off", "b24_dynRel=2500" })
                applyAssignment (source, parseAssignment (text));

            const auto data = serialiseSettings (source, isBinarySettingsFile (file));
            ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
            // The binary form starts with the four bytes "VC2!"; the XML form must not.
            EXPECT_EQ (data.toString().startsWith ("VC2!"), isBinarySettingsFile (file));

            CorvoEQAudioProcessor loaded;
            // A fresh processor, so any matching value can only have come from the file.
            loadSettingsFile (loaded, file);
            EXPECT_EQ (allValues (loaded), allValues (source));
        }
    }

    // name labels the trace; content is written as the file; code and messagePart are the expected
    // RenderError code and a substring of its text.
    struct MalformedCase
    {
        const char* name;
        juce::MemoryBlock content;
        ExitCode code;
        const char* messagePart;
    };

    // Lays out the marker, a four-byte length and the text, e.g. blockWithLength (8, "not xml!")
    // gives 16 bytes; the length is written independently of the text so cases can make them
    // disagree.
    juce::MemoryBlock blockWithLength (juce::uint32 length, const char* text)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) length);
        out.write (text, std::strlen (text));
        return out.getMemoryBlock();
    }

    juce::MemoryBlock textBlock (const char* text)
    {
        return { text, std::strlen (text) };
    }

    TEST (SettingsFile, RejectsFilesThatAreNotSettingsAndLeavesTheProcessorAlone)
    {
        // 0x80000010u has its top bit set, so cast to int as written it is negative; the last two
        // blocks declare the correct length of 8 but hold no XML or the wrong root.
        const MalformedCase cases[] = {
            { "empty", {}, ExitCode::malformedState, "neither a settings block" },
            { "plain text", textBlock ("b1_gain = 3"), ExitCode::malformedState, "neither a settings block" },
            { "other root", textBlock ("<PRESET><PARAM id=\"b1_gain\" value=\"3\"/></PRESET>"),
              ExitCode::malformedState, "root element <PRESET>, not <PARAMETERS>" },
            { "block of zero length", blockWithLength (0, "<PARAMETERS/>"), ExitCode::malformedState, "damaged" },
            { "block with top length bit", blockWithLength (0x80000010u, "<PARAMETERS/>"), ExitCode::malformedState,
              "damaged" },
            { "block holding no XML", blockWithLength (8, "not xml!"), ExitCode::malformedState, "damaged" },
            { "block holding another root", blockWithLength (8, "<OTHER/>"), ExitCode::malformedState, "<OTHER>" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            test::TempDirectory dir;
            const auto file = dir / "settings";
            file.replaceWithData (c.content.getData(), c.content.getSize());
            file.create(); // the empty case: replaceWithData deletes instead of writing nothing

            CorvoEQAudioProcessor processor;
            // A value away from the default, so a failed load that reset parameters would show in
            // the comparison.
            applyAssignment (processor, parseAssignment ("b1_gain=5"));
            const auto before = allValues (processor);

            try
            {
                loadSettingsFile (processor, file);
                ADD_FAILURE() << "loaded";
            }
            catch (const RenderError& e)
            {
                EXPECT_EQ (e.getCode(), c.code);
                EXPECT_NE (std::string (e.what()).find (c.messagePart), std::string::npos) << e.what();
            }

            // Every parameter must equal its value from before the failed load.
            EXPECT_EQ (allValues (processor), before);
        }
    }

    TEST (SettingsFile, AMissingFileIsAnInputError)
    {
        test::TempDirectory dir;
        CorvoEQAudioProcessor processor;

        // Both a path that does not exist and the temporary directory itself must be refused as
        // input errors, not as malformed content.
        for (const auto& file : { dir / "missing.xml", dir.getFile() })
        {
            try
            {
                loadSettingsFile (processor, file);
                ADD_FAILURE() << "loaded " << file.getFullPathName();
            }
            catch (const RenderError& e)
            {
                EXPECT_EQ (e.getCode(), ExitCode::inputError);
            }
        }
    }
} // namespace
} // namespace corvo::render
