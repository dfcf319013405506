#include "FakeParameter.h"

#include "BenchError.h"
#include "ParameterLookup.h"

#include <gtest/gtest.h>

namespace corvo::bench::test
{
namespace
{
    /** Parameters shaped like the hosting presents them: LV2 control ports ("sym:"), LV2 properties
        ("des:" and a URI that itself contains ':'), VST3 numbers, and the collisions a lookup has to
        settle: a name that is another parameter's short ID, two parameters of the same name, and one
        short ID shared by a port and a property. */
    class ParameterLookup : public testing::Test
    {
    protected:
        ParameterLookup()
        {
            const juce::NormalisableRange<float> range (0.0f, 1.0f);
            add ("sym:g_0", "Gain 0", range);
            add ("sym:g_1", "Gain 1", range);
            add ("des:https://x.org/eq:b1_gain", "B1 Gain", range);
            add ("des:https://x.org/eq:kb1_gain", "KB1 Gain", range);
            add ("123456", "Output", range);
            add ("sym:mix", "Blend", range);
            add ("sym:level", "mix", range);
            add ("sym:trim_l", "Trim", range);
            add ("sym:trim_r", "Trim", range);
            add ("sym:x", "Port X", range);
            add ("des:https://x.org/eq:x", "Property X", range);
            add ("479517421", "VST3 B3 Gain", range); // a JUCE-built VST3's number for "b3_gain"
            add ("2920836328", "Top Bit Set", range); // "bypass" before the top bit is cleared
        }

        void add (const char* id, const char* name, juce::NormalisableRange<float> range)
        {
            owned.add (new FakeParameter (id, name, range, 1, {}));
            parameters.add (owned.getLast());
        }

        juce::OwnedArray<FakeParameter> owned;
        juce::Array<juce::AudioProcessorParameter*> parameters;
    };

    TEST_F (ParameterLookup, FindsByHostIdThenShortIdThenName)
    {
        struct Case
        {
            const char* query;
            const char* expectedId;
        };

        const Case cases[] = {
            { "sym:g_1", "sym:g_1" },
            { "g_1", "sym:g_1" }, // the port symbol alone
            { "des:https://x.org/eq:b1_gain", "des:https://x.org/eq:b1_gain" },
            { "b1_gain", "des:https://x.org/eq:b1_gain" }, // not kb1_gain, which only ends the same
            { "123456", "123456" },
            { "Output", "123456" },
            { "b1 GAIN", "des:https://x.org/eq:b1_gain" }, // names ignore case
            { "  Gain 0 ", "sym:g_0" },
            { "mix", "sym:mix" }, // a short ID wins over another parameter's name
            { "Blend", "sym:mix" },
            { "sym:trim_r", "sym:trim_r" }, // a host ID reaches one of two parameters sharing a name
            { "sym:x", "sym:x" },
            { "des:https://x.org/eq:x", "des:https://x.org/eq:x" },
            { "b3_gain", "479517421" },
            { "vst3 b3 gain", "479517421" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.query);
            EXPECT_EQ (hostParameterId (findParameter (parameters, c.query)), c.expectedId);
        }
    }

    TEST_F (ParameterLookup, RefusesUnknownAndAmbiguousQueriesNamingCandidates)
    {
        struct Case
        {
            const char* query;
            const char* messageHas;
            const char* messageLacks;
        };

        const Case cases[] = {
            { "Trim", "names 2 parameters", nullptr },
            { "x", "\"Port X\" (sym:x), \"Property X\" (des:https://x.org/eq:x)", nullptr },
            { "b2_gain", "no parameter \"b2_gain\"", "did you mean" },
            { "gain", "did you mean \"Gain 0\" (sym:g_0), \"Gain 1\" (sym:g_1), \"B1 Gain\"", nullptr },
            { "eq:b1", "did you mean \"B1 Gain\"", nullptr },
            { "", "no parameter", nullptr },
            { "bypass", "no parameter \"bypass\"", nullptr }, // the number is 773352680, not 2920836328
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.query);

            try
            {
                findParameter (parameters, c.query);
                ADD_FAILURE() << "no error";
            }
            catch (const BenchError& error)
            {
                const juce::String message (error.what());
                EXPECT_EQ (error.getCode(), ExitCode::unknownParameter);
                EXPECT_TRUE (message.contains (c.messageHas)) << message;

                if (c.messageLacks != nullptr)
                {
                    EXPECT_FALSE (message.contains (c.messageLacks)) << message;
                }
            }
        }
    }

    TEST (ShortParameterId, IsWhatFollowsTheLastColon)
    {
        EXPECT_EQ (shortParameterId ("sym:g_0"), "g_0");
        EXPECT_EQ (shortParameterId ("des:https://corvo.audio/plugins/sorrel-eq:b3_freq"), "b3_freq");
        EXPECT_EQ (shortParameterId ("1721270718"), "1721270718");
    }
} // namespace
} // namespace corvo::bench::test
