/*
 * Checks that the processor publishes exactly the catalogue's 527 parameters, in catalogue order
 * and with matching ids and names. It then pins the catalogue's layout at host positions and
 * rejects badly formed band ids. The fixture builds a fresh processor for each test, so its
 * defaults, ranges, skews, steps and choice lists are read from an untouched instance. The skew of
 * a frequency range must equal the framework's own centre formula bit for bit.
 */
#include "parameters/ParameterCatalogue.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>

using namespace corvo;

namespace
{
// Each TEST_F constructs its own processor; param looks a parameter up by id, and value reads its
// current plain value.
struct ProcessorFixture : ::testing::Test
{
    CorvoEQAudioProcessor processor;

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // The raw value is in plain units, not normalised, so defaults compare against figures like 25
    // Hz.
    float value (const juce::String& id) { return processor.getParameterTree().getRawParameterValue (id)->load(); }
};
} // namespace

TEST_F (ProcessorFixture, PublishesEveryParameterInCatalogueOrder)
{
    const auto& params = processor.getParameters();
    const auto& catalogue = parameterCatalogue();
    // These are asserts, so a size mismatch stops the test before the loop indexes the catalogue
    // out of range.
    ASSERT_EQ (params.size(), 527);
    ASSERT_EQ ((int) catalogue.size(), 527);

    std::set<juce::String> seen;

    for (int i = 0; i < params.size(); ++i)
    {
        // Every published parameter must be a ranged one for its id, range and name to be
        // compared.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), catalogue[(size_t) i].id) << i;
        EXPECT_EQ (ranged->getName (100), catalogue[(size_t) i].name) << i;
        EXPECT_EQ (ranged->getVersionHint(), 1) << i;
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_TRUE (ranged->getLabel().isEmpty());
        // std::set::insert reports false for an id already seen, flagging duplicates.
        EXPECT_TRUE (seen.insert (ranged->getParameterID()).second) << "duplicate " << ranged->getParameterID();
    }
}

TEST (ParameterCatalogue, PositionsOfTheGroups)
{
    const auto& c = parameterCatalogue();
    // Converts a 1-based host position to an index: position 1 reads c[0].
    const auto at = [&c] (int position) { return c[(size_t) (position - 1)].id; };

    // 1-based positions as hosts number them.
    const std::vector<std::pair<int, const char*>> expected {
        { 1, "bypass" },         { 2, "phaseMode" },    { 14, "plHighAtten" }, { 15, "b1_on" },
        { 16, "b1_type" },       { 26, "b1_dynRange" }, { 27, "b2_on" },       { 291, "b24_on" },
        { 302, "b24_dynRange" }, { 303, "airLevel" },   { 304, "airTone" },    { 305, "tilt" },
        { 306, "engine" },       { 307, "b1_color" },   { 330, "b24_color" },  { 331, "kb1_on" },
        { 337, "kb1_color" },    { 338, "kb1_chan" },   { 515, "kb24_on" },    { 522, "kb24_chan" },
        { 523, "satMode" },      { 524, "satMix" },     { 525, "deEmph" },     { 526, "satQuality" },
        { 527, "pultecUnity" },
    };

    for (const auto& [position, id] : expected)
        EXPECT_EQ (at (position), juce::String (id)) << "position " << position;

    // These are 0-based: c[306] is position 307 (b1_color, named "B1 Texture"), c[330] is position
    // 331 and c[25] is position 26.
    EXPECT_EQ (c[306].name, "B1 Texture");
    EXPECT_EQ (c[330].name, "KB1 On");
    EXPECT_EQ (c[25].name, "B1 Dyn Range");
}

TEST (ParameterCatalogue, BandIdsHaveNoLeadingZerosAndRunFromOneToTwentyFour)
{
    // findParameterIndex returns a non-negative index for a known id and −1 otherwise.
    EXPECT_GE (findParameterIndex ("b7_gain"), 0);
    EXPECT_GE (findParameterIndex ("kb24_chan"), 0);

    // Zero-padded numbers, band 0 and band 25 must all be unknown.
    for (const auto* missing : { "b07_gain", "b0_gain", "b25_gain", "kb0_on", "kb25_on", "kb07_on" })
        EXPECT_EQ (findParameterIndex (missing), -1) << missing;
}

TEST_F (ProcessorFixture, DefaultsOfAFreshInstance)
{
    const std::vector<std::pair<const char*, float>> expected {
        { "b1_freq", 25.0f },   { "b24_freq", 18000.0f }, { "b17_freq", 1000.0f }, { "kb12_freq", 315.0f },
        { "amount", 100.0f },   { "plHighQ", 5.0f },      { "pultecUnity", 1.0f }, { "airTone", 1.0f },
        { "b3_dynAtk", 12.4f }, { "b3_dynRel", 128.7f },  { "b3_dynThr", -60.0f }, { "plLowFreq", 1.0f },
        { "plHighFreq", 3.0f }, { "plAttenSel", 1.0f },   { "phaseMode", 0.0f },   { "bypass", 0.0f },
        { "b5_q", 1.0f },       { "kb5_q", 1.0f },        { "satMix", 0.0f },      { "output", 0.0f },
    };

    // Tolerance is relative above magnitude 1: 1.8 for 18000 Hz, 1e-4 for 0.
    for (const auto& [id, v] : expected)
        EXPECT_NEAR (value (id), v, 1.0e-4f * std::max (1.0f, std::abs (v))) << id;
}

TEST_F (ProcessorFixture, RangesOfBandGainAndQ)
{
    const std::vector<std::tuple<const char*, float, float>> ranges {
        { "b9_gain", -18.0f, 18.0f }, { "kb9_gain", 0.0f, 12.0f },      { "b9_q", 0.1f, 80.0f },
        { "kb9_q", 0.1f, 10.0f },     { "b9_dynRange", -24.0f, 24.0f }, { "tilt", -6.0f, 6.0f },
    };

    for (const auto& [id, lo, hi] : ranges)
    {
        // Start and end are the plain-unit bounds of the range.
        const auto& r = param (id).getNormalisableRange();
        EXPECT_FLOAT_EQ (r.start, lo) << id;
        EXPECT_FLOAT_EQ (r.end, hi) << id;
    }
}

TEST_F (ProcessorFixture, SkewsPutTheCentresAtHalfTravel)
{
    const std::vector<std::tuple<const char*, float, float>> centres {
        // id, value at normalised 0.5, skew the catalogue publishes
        { "b4_freq", 800.0f, 0.2137237f }, { "kb4_freq", 800.0f, 0.2137237f }, { "b4_q", 1.0f, 0.1545087f },
        { "kb4_q", 1.0f, 0.2890648f },     { "b4_dynAtk", 10.0f, 0.2146946f }, { "b4_dynRel", 150.0f, 0.2436104f },
    };

    for (const auto& [id, centre, skew] : centres)
    {
        auto& p = param (id);
        // The published skew must match the listed figure to within float rounding.
        EXPECT_NEAR (p.getNormalisableRange().skew, skew, 5.0e-7f) << id;
        // With the skew applied, normalised 0.5 lands on the named centre, such as 800 Hz for the
        // frequencies.
        EXPECT_NEAR (p.convertFrom0to1 (0.5f), centre, centre * 1.0e-5f) << id;
        // A non-symmetric skew applies one curve across the whole range rather than mirroring
        // about the middle.
        EXPECT_FALSE (p.getNormalisableRange().symmetricSkew) << id;
    }

    // The skew is the framework's own centre formula evaluated in 32-bit floats.
    juce::NormalisableRange<float> reference (20.0f, 20000.0f);
    // The framework sets skew = log 0.5 / log((centre − start) / (end − start)), which for 800 in
    // 20–20000 gives about 0.2137.
    reference.setSkewForCentre (800.0f);
    // Exact equality holds only if the catalogue evaluates the formula identically in 32-bit
    // floats.
    EXPECT_EQ (param ("b1_freq").getNormalisableRange().skew, reference.skew);
}

TEST_F (ProcessorFixture, StepsAndChoiceLists)
{
    EXPECT_FLOAT_EQ (param ("output").getNormalisableRange().interval, 0.1f);
    EXPECT_FLOAT_EQ (param ("amount").getNormalisableRange().interval, 1.0f);
    EXPECT_FLOAT_EQ (param ("plLowBoost").getNormalisableRange().interval, 0.01f);
    // An interval of zero leaves the frequency continuous.
    EXPECT_FLOAT_EQ (param ("b2_freq").getNormalisableRange().interval, 0.0f);

    auto* type = dynamic_cast<juce::AudioParameterChoice*> (&param ("b1_type"));
    ASSERT_NE (type, nullptr);
    EXPECT_EQ (type->choices.size(), 21);
    // 21 choices, so the last index, 20, is Band Pass.
    EXPECT_EQ (type->choices[20], "Band Pass");

    auto* slope = dynamic_cast<juce::AudioParameterChoice*> (&param ("b1_slope"));
    ASSERT_NE (slope, nullptr);
    // Slope labels are compared as one joined string, so their order, not just their set, is
    // pinned.
    EXPECT_EQ (slope->choices.joinIntoString ("|"),
               "12 dB/oct|24 dB/oct|48 dB/oct|6 dB/oct|18 dB/oct|30 dB/oct|36 dB/oct|72 dB/oct|96 dB/oct|Brickwall");

    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (&param ("phaseMode"));
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->choices[3], "Sorrel (Cut/Boost LP)");

    // The concrete class is checked too: pultecUnity is a bool and plHighQ a float.
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&param ("pultecUnity")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (&param ("plHighQ")), nullptr);
}
