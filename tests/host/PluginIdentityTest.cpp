// What a host learns about the plug-in when it loads the bundle: identity, and the parameters with
// their names, defaults and choice texts.

#include "HostTestFixture.h"
#include "HostTestPaths.h"

#include <set>

using namespace sorrel::hosttest;

namespace
{
constexpr const char* productName = "Sorrel EQ";
constexpr const char* vendorName = "Corvo Audio";
constexpr const char* versionString = "1.3.1";
constexpr int stereo = 2;

// Both formats give the host one bypass control of their own besides the catalogue: the VST3 wrapper
// adds a "Bypass" parameter (the processor names none), LV2 has the lv2:enabled port.
constexpr int hostBypassParameters = 1;

bool nearlyEqual (float a, float b)
{
    constexpr float relative = 1.0e-5f, absolute = 1.0e-4f;
    return std::abs (a - b) <= absolute + relative * std::abs (b);
}
} // namespace

class PluginIdentity : public HostedPluginTest
{
};

TEST_P (PluginIdentity, DescriptionNamesTheProductAndItsStereoBuses)
{
    const auto description = plugin->processor().getPluginDescription();

    EXPECT_EQ (description.name, productName);
    EXPECT_EQ (description.manufacturerName, vendorName);
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, stereo);
    EXPECT_EQ (description.numOutputChannels, stereo);

    if (GetParam() == Format::vst3)
    {
        // LV2 has no version in JUCE's description; check_lv2_bundle.sh reads it from the Turtle.
        EXPECT_EQ (description.version, versionString);
        EXPECT_EQ (juce::File (description.fileOrIdentifier), juce::File (paths::vst3Bundle));
    }
    else
    {
        EXPECT_EQ (description.fileOrIdentifier, paths::lv2PluginUri);
    }
}

TEST_P (PluginIdentity, ProgramsHaveNames)
{
    auto& processor = plugin->processor();

    // The VST3 wrapper publishes no program list for a single program; LV2 lists it as a preset.
    // Validators and some hosts reject a program without a name.
    const auto expected = GetParam() == Format::vst3 ? juce::StringArray() : juce::StringArray { "Default" };

    juce::StringArray names;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        names.add (processor.getProgramName (i));

    EXPECT_EQ (names, expected);
}

TEST_P (PluginIdentity, PublishesTheCatalogueWithNamesAndDefaults)
{
    const auto& catalogue = corvo::parameterCatalogue();
    auto& processor = plugin->processor();
    const auto& hosted = processor.getParameters();

    ASSERT_EQ (hosted.size(), corvo::numParameters + hostBypassParameters);

    // The host's bypass is the format's own control, not the plug-in's "bypass" parameter.
    auto* hostBypass = processor.getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_NE (plugin->findParameter ("bypass"), hostBypass);

    std::set<juce::AudioProcessorParameter*> seen;

    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        const auto& spec = catalogue[i];
        SCOPED_TRACE (spec.id.toStdString());

        auto* parameter = plugin->findParameter (spec.id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_TRUE (seen.insert (parameter).second) << "two catalogue IDs map to one hosted parameter";
        EXPECT_NE (parameter, hostBypass);

        // VST3 hosts keep the plug-in's order (automation lanes and generic editors show it);
        // LV2 hosts address parameters by URI, and JUCE's sorts them.
        if (GetParam() == Format::vst3)
        {
            EXPECT_EQ (hosted[(int) i], parameter) << "position " << i;
        }

        EXPECT_EQ (parameter->getName (1024), spec.name);

        const auto defaultPlain = plugin->fromHostNormalised (spec, parameter->getDefaultValue());
        EXPECT_TRUE (nearlyEqual (defaultPlain, spec.defaultValue))
            << "default " << defaultPlain << ", expected " << spec.defaultValue;
        EXPECT_TRUE (nearlyEqual (plugin->getPlainValue (spec.id), spec.defaultValue))
            << "a new instance starts away from the default";

        if (spec.kind == corvo::ParameterKind::choice)
        {
            EXPECT_EQ (parameter->getNumSteps(), spec.choices.size());
        }
        else if (spec.kind == corvo::ParameterKind::toggle)
        {
            EXPECT_EQ (parameter->getNumSteps(), 2);
        }
    }
}

TEST_P (PluginIdentity, ChoiceTextsFollowTheirIndices)
{
    for (const auto& spec : corvo::parameterCatalogue())
    {
        if (spec.kind != corvo::ParameterKind::choice)
            continue;

        auto* parameter = plugin->findParameter (spec.id);
        ASSERT_NE (parameter, nullptr) << spec.id;

        for (int index = 0; index < spec.choices.size(); ++index)
            EXPECT_EQ (parameter->getText (plugin->toHostNormalised (spec, (float) index), 1024), spec.choices[index])
                << spec.id << " index " << index;
    }
}

SORREL_HOST_TEST_FOR_BOTH_FORMATS (PluginIdentity);
