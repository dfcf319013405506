#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace sorrel::hosttest
{

/** The latency a phase mode reports at rate multiplier d (1 up to 50 kHz, 2 up to 100 kHz, 4 above),
    without oversampling: none, the natural-phase correction kernel's delay, and the centres of the
    linear-phase and cut/boost kernels behind their engines. Written out here, not taken from the
    plug-in's own table, so the host tests check that table instead of repeating it. */
constexpr int phaseModeLatency (int mode, int d = 1)
{
    return mode == 0 ? 0 : mode == 1 ? 320 * d : mode == 2 ? 16896 * d - 1 : 37120 * d - 1;
}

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
