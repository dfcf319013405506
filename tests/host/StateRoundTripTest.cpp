// The host saves an instance's state (a session, a preset, undo) and loads it into another instance.

#include "HostTestFixture.h"

using namespace sorrel::hosttest;

namespace
{
struct Setting
{
    const char* id;
    float value; // in the parameter's own units
};

// One of each kind the catalogue has, away from its default: skewed floats, a stepped float, choices
// and switches both ways (pultecUnity defaults to on).
const std::vector<Setting> settings {
    { "b3_freq", 1234.5f }, { "b3_q", 3.7f },     { "kb7_freq", 77.7f }, { "output", -6.3f },
    { "phaseMode", 2.0f },  { "b3_type", 13.0f }, { "b3_on", 1.0f },     { "pultecUnity", 0.0f },
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int linearPhaseLatency = 16895; // phaseMode 2 at d = 1
constexpr int latencyTimeoutMs = 3000;

bool nearlyEqual (float a, float b)
{
    constexpr float relative = 1.0e-5f, absolute = 1.0e-4f;
    return std::abs (a - b) <= absolute + relative * std::abs (b);
}
} // namespace

class StateRoundTrip : public HostedPluginTest
{
};

TEST_P (StateRoundTrip, AFreshInstanceTakesOverEveryValue)
{
    for (const auto& s : settings)
        plugin->setPlainValue (s.id, s.value);

    plugin->prepare (sampleRate, blockSize);
    plugin->pump (2); // hosts save from a running instance, after the changes have been delivered

    for (const auto& s : settings)
        ASSERT_TRUE (nearlyEqual (plugin->getPlainValue (s.id), s.value)) << s.id << " did not take the value";

    const auto saved = plugin->saveState();
    ASSERT_GT (saved.getSize(), 0u);

    auto fresh = loadAnother();
    ASSERT_NE (fresh, nullptr);
    fresh->prepare (sampleRate, blockSize);
    fresh->loadState (saved);

    for (const auto& spec : corvo::parameterCatalogue())
    {
        const auto expected = plugin->findParameter (spec.id)->getValue();
        const auto actual = fresh->findParameter (spec.id)->getValue();
        EXPECT_NEAR (actual, expected, 1.0e-6f) << spec.id << ": " << fresh->getPlainValue (spec.id)
                                                << " after loading, " << plugin->getPlainValue (spec.id) << " saved";
    }

    // Loading also brings the latency of the restored phase mode to the host.
    EXPECT_TRUE (fresh->waitForLatency (linearPhaseLatency, latencyTimeoutMs))
        << "latency after loading " << fresh->processor().getLatencySamples();
}

TEST_P (StateRoundTrip, SaveLoadSaveGivesIdenticalBytes)
{
    for (const auto& s : settings)
        plugin->setPlainValue (s.id, s.value);

    plugin->prepare (sampleRate, blockSize);
    plugin->pump (2);
    const auto first = plugin->saveState();

    auto fresh = loadAnother();
    ASSERT_NE (fresh, nullptr);
    fresh->prepare (sampleRate, blockSize);
    fresh->loadState (first);
    const auto second = fresh->saveState();

    EXPECT_EQ (second.getSize(), first.getSize());
    EXPECT_TRUE (second == first) << "a loaded state saves differently";
}

SORREL_HOST_TEST_FOR_BOTH_FORMATS (StateRoundTrip);
