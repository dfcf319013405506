/*
 * Checks the report helpers. levelChangeDb gives 10·log10 of output energy over input energy, or
 * no value when either side is zero. formatResultJson writes each figure of a BenchResult under
 * its own JSON key and keeps levelChangeDb present as null when it is unknown.
 */
#include "Report.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvo::bench
{
namespace
{
    TEST (LevelChange, IsTheEnergyRatioInDecibelsWhenBothSidesHaveSignal)
    {
        // 10·log10(4/1) ≈ 6.0206 dB.
        EXPECT_NEAR (*levelChangeDb (1.0, 4.0), 6.0206, 1.0e-4); // twice the amplitude
        EXPECT_NEAR (*levelChangeDb (10.0, 1.0), -10.0, 1.0e-12);
        EXPECT_DOUBLE_EQ (*levelChangeDb (3.0, 3.0), 0.0);
        EXPECT_FALSE (levelChangeDb (0.0, 1.0).has_value()); // no input: an instrument, or no input bus
        EXPECT_FALSE (levelChangeDb (1.0, 0.0).has_value()); // silenced
    }

    TEST (ResultJson, CarriesEveryFigureAndNullForAnUnknownLevel)
    {
        BenchResult result;
        result.pluginName = "Eq";
        result.format = "LV2";
        result.sampleRate = 48000.0;
        result.blockSize = 64;
        result.channels = 2;
        result.latencySamples = 7;
        // The JSON "id" must be the host ID "sym:g_0" rather than the short one, and "text" the
        // displayed string.
        result.parameters.push_back ({ "g_0", "sym:g_0", "Gain 0", 0.25f, "1.99526" });
        // Positional stats fields: the first three and the last are read back below as blocks,
        // meanMicros, p99Micros and coreShare.
        result.stats = { 7500, 12.5, 30.25, 80.0, 1333.3, 0.009375 };
        result.threadCpuShare = 0.0101;

        const auto json = juce::JSON::parse (formatResultJson (result));

        EXPECT_EQ (json["plugin"].toString(), "Eq");
        EXPECT_EQ ((int) json["blocks"], 7500);
        EXPECT_DOUBLE_EQ ((double) json["meanMicros"], 12.5);
        EXPECT_DOUBLE_EQ ((double) json["p99Micros"], 30.25);
        EXPECT_DOUBLE_EQ ((double) json["coreShare"], 0.009375);
        EXPECT_DOUBLE_EQ ((double) json["threadCpuShare"], 0.0101);
        EXPECT_EQ ((int) json["latencySamples"], 7);
        EXPECT_EQ (json["parameters"][0]["id"].toString(), "sym:g_0");
        EXPECT_EQ (json["parameters"][0]["text"].toString(), "1.99526");
        EXPECT_TRUE (json.hasProperty ("levelChangeDb"));
        // The key exists, and its null value parses to a void var.
        EXPECT_TRUE (json["levelChangeDb"].isVoid());

        // Once a level is set, the same key carries the number.
        result.levelChangeDb = -3.5;
        EXPECT_DOUBLE_EQ ((double) juce::JSON::parse (formatResultJson (result))["levelChangeDb"], -3.5);
    }
} // namespace
} // namespace corvo::bench
