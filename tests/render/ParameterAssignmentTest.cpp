/*
 * Tests the --set ID=VALUE path. parseAssignment turns text into a parameter id, its catalogue
 * index and a value in the parameter's own units, accepting unit suffixes, percentages, choice
 * text or index, and switch words. Rejections come as a RenderError carrying an exit code and a
 * message, with a suggestion for near-miss ids. applyAssignment then writes a parsed value into a
 * real processor's parameter tree. editDistance and closestMatch, which produce the suggestions,
 * are checked directly.
 */
#include "ParameterAssignment.h"
#include "RenderError.h"
#include "TextParsing.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace corvo::render
{
namespace
{
    // The expected value is a choice index for choice parameters and 0 or 1 for switches.
    struct AcceptedValue
    {
        const char* text;
        const char* id;
        float value;
    };

    TEST (ParameterAssignment, ReadsValuesInEachKindsOwnTerms)
    {
        // These cases show that spaces around the id and '=' are ignored and that unit suffixes
        // and choice texts match in any case. A choice may also be given as its index.
        const AcceptedValue cases[] = {
            { "b1_gain=3", "b1_gain", 3.0f },
            { "b1_gain=-4.5dB", "b1_gain", -4.5f },
            { "b1_gain=+18", "b1_gain", 18.0f }, // both ends of the range are inside it
            { "b1_gain=-18", "b1_gain", -18.0f },
            { "b3_freq=2500 Hz", "b3_freq", 2500.0f },
            { " b24_dynAtk = 0.1ms", "b24_dynAtk", 0.1f },
            { "kb24_gain=12", "kb24_gain", 12.0f },
            { "amount=200%", "amount", 200.0f },
            { "phaseMode=linear phase", "phaseMode", 2.0f },
            { "phaseMode=3", "phaseMode", 3.0f },
            { "plLowFreq=20", "plLowFreq", 0.0f }, // the text "20" wins over index 20
            { "plLowFreq=2", "plLowFreq", 2.0f },
            { "b2_slope=24 DB/OCT", "b2_slope", 1.0f },
            { "b2_type=Passive Hi+", "b2_type", 11.0f },
            { "bypass=on", "bypass", 1.0f },
            { "bypass=FALSE", "bypass", 0.0f },
            { "pultecUnity=0", "pultecUnity", 0.0f },
            { "b1_on=true", "b1_on", 1.0f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.text);
            const auto assignment = parseAssignment (c.text);
            EXPECT_EQ (assignment.id, c.id);
            // The index must point at the catalogue entry with the same id, since later code can
            // use either one.
            EXPECT_EQ (parameterCatalogue()[(size_t) assignment.index].id, c.id);
            EXPECT_FLOAT_EQ (assignment.value, c.value);
        }
    }

    struct RejectedValue
    {
        const char* text;
        ExitCode code;
        const char* messagePart;
    };

    TEST (ParameterAssignment, RejectsWithTheExitCodeAndAHelpfulMessage)
    {
        // Near-miss ids, including ones that differ only in case, get a suggestion, and unrelated
        // ones do not. A wrong unit such as Hz on a gain makes the value "not a number". For
        // choice parameters, the message lists each choice with its index.
        const RejectedValue cases[] = {
            { "b1_gain", ExitCode::usage, "--set expects ID=VALUE" },
            { "b1_gian=3", ExitCode::unknownParameter, "unknown parameter 'b1_gian'; did you mean 'b1_gain'?" },
            { "phasemode=2", ExitCode::unknownParameter, "did you mean 'phaseMode'?" },
            { "b1_dynThresh=-20", ExitCode::unknownParameter, "did you mean 'b1_dynThr'?" },
            { "b25_gain=1", ExitCode::unknownParameter, "unknown parameter 'b25_gain'" },
            { "b07_gain=1", ExitCode::unknownParameter, "unknown parameter 'b07_gain'" },
            { "volume=1", ExitCode::unknownParameter, "--list-params shows every ID" },
            { "b1_gain=18.1", ExitCode::invalidValue,
              "value 18.1 is out of range for 'b1_gain'; it takes -18 to 18 dB" },
            { "kb1_gain=-1", ExitCode::invalidValue, "it takes 0 to 12 dB" },
            { "kb1_q=11", ExitCode::invalidValue, "it takes 0.1 to 10" },
            { "b1_freq=19.9", ExitCode::invalidValue, "20 to 20000 Hz" },
            { "b1_gain=loud", ExitCode::invalidValue, "'loud' is not a number" },
            { "b1_gain=", ExitCode::invalidValue, "is not a number" },
            { "b1_gain=3Hz", ExitCode::invalidValue, "'3Hz' is not a number" },
            { "b1_gain=inf", ExitCode::invalidValue, "is not a number" },
            { "phaseMode=4", ExitCode::invalidValue, "3 \"Sorrel (Cut/Boost LP)\" (text or index)" },
            { "phaseMode=Linear", ExitCode::invalidValue, "'Linear' is not one of the choices for 'phaseMode'" },
            { "b1_slope=1.5", ExitCode::invalidValue, "9 \"Brickwall\"" },
            { "bypass=2", ExitCode::invalidValue,
              "'2' is not a switch value for 'bypass'; it takes 0/1, on/off or true/false" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.text);

            try
            {
                parseAssignment (c.text);
                ADD_FAILURE() << "accepted";
            }
            catch (const RenderError& e)
            {
                EXPECT_EQ (e.getCode(), c.code);
                // Only a fragment of the message is checked, so the rest of the wording can
                // change.
                EXPECT_NE (std::string (e.what()).find (c.messagePart), std::string::npos) << e.what();
            }
        }
    }

    TEST (ParameterAssignment, SetsTheProcessorParameterInItsOwnUnitsSnappedToItsStep)
    {
        CorvoEQAudioProcessor processor;
        auto& tree = processor.getParameterTree();

        // The choice text matches in any case, and 1.23 for output must be snapped to its 0.1
        // step.
        for (const auto* text : { "b1_freq=1000", "phaseMode=Linear Phase", "b1_on=on", "output=1.23", "kb3_q=0.1" })
            applyAssignment (processor, parseAssignment (text));

        // A skewed range means the value goes through a nonlinear normalised mapping, and it must
        // round-trip to within 0.01 Hz.
        EXPECT_NEAR (tree.getRawParameterValue ("b1_freq")->load(), 1000.0f, 0.01f); // skewed range
        EXPECT_EQ (tree.getRawParameterValue ("phaseMode")->load(), 2.0f);
        EXPECT_EQ (tree.getRawParameterValue ("b1_on")->load(), 1.0f);
        EXPECT_NEAR (tree.getRawParameterValue ("output")->load(), 1.2f, 1.0e-5f); // step 0.1
        EXPECT_NEAR (tree.getRawParameterValue ("kb3_q")->load(), 0.1f, 1.0e-6f);
        EXPECT_EQ (tree.getRawParameterValue ("b2_on")->load(), 0.0f); // nothing else moved
    }

    TEST (ClosestMatch, FindsTyposAndShortenedWordsButNotUnrelatedOnes)
    {
        const juce::StringArray words {
            "b1_gain", "b1_freq", "b11_gain", "phaseMode", "--compensate-latency", "--block"
        };

        // Counting a swap of two neighbouring letters as one edit is what lets "gian" suggest
        // "gain".
        EXPECT_EQ (editDistance ("gain", "gian"), 1); // a swap is one edit
        EXPECT_EQ (editDistance ("kitten", "sitting"), 3);
        // Letter case does not count as an edit.
        EXPECT_EQ (editDistance ("PhaseMode", "phasemode"), 0);
        EXPECT_EQ (editDistance ("", "abc"), 3);

        EXPECT_EQ (closestMatch ("b1_gian", words), "b1_gain");
        EXPECT_EQ (closestMatch ("PHASEMODE", words), "phaseMode");
        // A prefix of a single word is suggested even when its edit distance is large.
        EXPECT_EQ (closestMatch ("--comp", words), "--compensate-latency");
        EXPECT_EQ (closestMatch ("--blo", words), "--block");
        EXPECT_EQ (closestMatch ("b1_", words), ""); // two words begin so, none is near enough
        // An empty result means there is no suggestion.
        EXPECT_EQ (closestMatch ("sidechain", words), "");
    }
} // namespace
} // namespace corvo::render
