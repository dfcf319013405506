// Entry point of the host tests. Hosting VST3 and LV2 plug-ins needs a message manager on this
// thread: plug-ins are created, prepared and asked for state here, and their asynchronous reports
// (latency changes, parameter echoes) arrive through it.

#include "PluginFormats.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    sorrel::hosttest::PluginFormats::shutdown();
    return result;
}
