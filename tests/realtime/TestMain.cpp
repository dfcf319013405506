// Test entry point. The processor owns a timer and a thread, so a message manager must exist; the
// death tests re-run this binary rather than fork it, because the processor's threads are running.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
