#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace sorrel::hosttest
{

/** Base of the host tests: each test runs once per format, with a freshly loaded instance of the
    built bundle in `plugin`. */
class HostedPluginTest : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = HostedPlugin::load (GetParam(), error);
        ASSERT_NE (plugin, nullptr) << "cannot load the " << formatName (GetParam()) << " bundle: " << error;
    }

    void TearDown() override { plugin.reset(); }

    /** Loads one more instance of the same format (for tests that compare two instances). */
    std::unique_ptr<HostedPlugin> loadAnother()
    {
        juce::String error;
        auto another = HostedPlugin::load (GetParam(), error);
        EXPECT_NE (another, nullptr) << error;
        return another;
    }

    /** The instance under test, loaded afresh for every test. */
    std::unique_ptr<HostedPlugin> plugin;
};

/** Instantiates a HostedPluginTest suite for both formats; for the VST3 alone where the framework
    hosts no LV2 (the Windows build, whose plug-in is the VST3). */
#if JUCE_PLUGINHOST_LV2
#define SORREL_HOST_TEST_FOR_BOTH_FORMATS(suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P (Formats, suite, testing::Values (Format::vst3, Format::lv2), FormatName())
#else
#define SORREL_HOST_TEST_FOR_BOTH_FORMATS(suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P (Formats, suite, testing::Values (Format::vst3), FormatName())
#endif

} // namespace sorrel::hosttest
