#include "FilterTestParameters.h"
#include "FilterTestSignals.h"

#include "design/BandTypes.h"
#include "dsp/DynamicBands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace corvo
{
namespace
{
    using namespace corvo::testing;
    namespace BandType = design::BandType;

    constexpr double rate = 48000.0;
    constexpr int block = 64;

    /** A sine of `amplitude` at `frequency`, `numSamples` long, continuing from sample `start`. */
    std::vector<float> sine (double frequency, double amplitude, int numSamples, int start = 0)
    {
        std::vector<float> x ((size_t) numSamples);
        for (int k = 0; k < numSamples; ++k)
            x[(size_t) k] = (float) (amplitude * std::sin (twoPi * frequency * (double) (start + k) / rate));
        return x;
    }

    double amplitudeOfDb (double db)
    {
        return std::pow (10.0, db / 20.0);
    }

    //==============================================================================
    struct ComputerCase
    {
        float levelDb, thresholdDb, rangeDb, expectedDb;
    };

    TEST (DynamicGainComputer, FollowsTheLevelAboveTheThresholdThroughTheKneeUpToTheRange)
    {
        const auto knee6 = softKneeWidthDb (6.0f);
        const auto knee24 = softKneeWidthDb (24.0f);
        EXPECT_NEAR (knee6, 5.5887f, 1e-4f);
        EXPECT_NEAR (knee24, 30.77f, 0.01f);

        const ComputerCase cases[] = {
            { -10.0f, -30.0f, 6.0f, 6.0f }, // far above: held to the range
            { -31.9f, -30.0f, 6.0f, 0.0715f }, // inside the knee: (-1.9 + 2.794)^2 / 11.18
            { -40.0f, -30.0f, 6.0f, 0.0f }, // below the knee
            { -30.0f, -30.0f, 6.0f, 0.6986f }, // at the threshold: K / 8
            { -30.0f, -30.0f, 24.0f, 3.846f },  { -20.0f, -30.0f, 12.0f, 10.0f }, // one dB per dB once past the knee
            { -20.0f, -30.0f, -12.0f, -10.0f }, // a negative range cuts
            { 0.0f, -60.0f, -40.0f, -24.0f }, // ranges are held to 24 dB
            { 0.0f, -60.0f, 1e-7f, 0.0f }, // no range, no offset
        };
        for (const auto& c : cases)
            EXPECT_NEAR (dynamicOffsetDb (c.levelDb, c.thresholdDb, c.rangeDb), c.expectedDb, 2e-3f)
                << c.levelDb << " dB over " << c.thresholdDb << " dB, range " << c.rangeDb;
    }

    TEST (DynamicDetectorFamily, EachGainTypeListensWhereItActsAndTheOthersHaveNone)
    {
        const int expected[BandType::count] = { 0, 1, 2, -1, -1, -1, 0, 0, 0, -1, 1, 0, 2, 0, 1, 2, -1, 1, 0, 3, -1 };
        for (int t = 0; t < BandType::count; ++t)
        {
            EXPECT_EQ (detectorFamily (t), expected[t]) << "type " << t;
            EXPECT_EQ (detectorFamily (t) != DetectorFamily::none, design::hasGain (t)) << "type " << t;
        }

        EXPECT_DOUBLE_EQ (detectorQ (BandType::bell, 0.05), 0.35);
        EXPECT_DOUBLE_EQ (detectorQ (BandType::bell, 2.0), 2.0);
        EXPECT_DOUBLE_EQ (detectorQ (BandType::bell, 40.0), 6.0);
        // Flat Top: width 1.41421356 / Q octaves held to [0.5, 6], Q = 0.5 / 2^(width / 2).
        EXPECT_NEAR (detectorQ (BandType::flatTop, 1.41421356), 0.5 / std::sqrt (2.0), 1e-9);
        EXPECT_NEAR (detectorQ (BandType::flatTop, 100.0), 0.5 / std::pow (2.0, 0.25), 1e-9);
    }

    //==============================================================================
    /** One detector fed block by block as the pipeline feeds it. */
    struct DetectorRun
    {
        DynamicDetector detector;
        DetectorSettings settings;
        int position = 0;
        float offsetDb = 0.0f;

        void feed (const std::vector<float>& left, const std::vector<float>* right = nullptr)
        {
            for (size_t start = 0; start < left.size(); start += block)
            {
                const auto n = (int) std::min ((size_t) block, left.size() - start);
                detector.repairNonFinite();
                detector.configure (settings, rate);
                detector.run (left.data() + start, right != nullptr ? right->data() + start : nullptr, right != nullptr,
                              n, settings, rate);
                offsetDb = detector.computeOffset (n, rate, settings);
            }
            position += (int) left.size();
        }

        void feedSine (double frequency, double levelDb, double seconds)
        {
            feed (sine (frequency, amplitudeOfDb (levelDb), (int) (seconds * rate), position));
        }
    };

    TEST (DynamicDetector, FixedThresholdGivesTheComputedOffsetForASteadySineInTheBand)
    {
        // A -10 dB sine in the band over a -30 dB threshold, range 6: held to 6 dB. At -31.9 dB it
        // sits in the knee.
        for (const auto& [levelDb, expectedDb] : { std::pair { -10.0, 6.0 }, std::pair { -31.9, 0.0715 } })
        {
            DetectorRun run;
            run.settings.frequencyHz = 1000.0;
            run.settings.thresholdDb = -30.0f;
            run.settings.rangeDb = 6.0f;
            run.feedSine (1000.0, levelDb, 1.0);
            EXPECT_NEAR (run.offsetDb, expectedDb, 0.02) << levelDb << " dB";
            EXPECT_NEAR (run.detector.levelDb(), levelDb, 0.15);
        }
    }

    TEST (DynamicDetector, AutomaticThresholdSettlesAtTheKneeAndABurstMovesTheGainByItsExcess)
    {
        // At -60 dB the threshold is the 1.5 s average of the level: a steady sine ends up at the
        // threshold, where the soft knee leaves K / 8.
        for (const auto& [range, settled] : { std::pair { 6.0f, 0.6986f }, std::pair { 24.0f, 3.846f } })
        {
            DetectorRun run;
            run.settings.thresholdDb = -60.0f;
            run.settings.rangeDb = range;
            run.feedSine (1000.0, -20.0, 12.0);
            EXPECT_NEAR (run.offsetDb, settled, 0.01) << "range " << range;
        }

        // A burst 10 dB louder, 100 ms long: the average has moved by 1 - e^(-0.1 / 1.5) of the step.
        DetectorRun run;
        run.settings.thresholdDb = -60.0f;
        run.settings.rangeDb = 12.0f;
        run.feedSine (1000.0, -20.0, 12.0);
        run.feedSine (1000.0, -10.0, 0.1);
        const auto drift = 10.0 * (1.0 - std::exp (-0.1 / 1.5));
        EXPECT_NEAR (run.offsetDb, 10.0 - drift, 0.3);
        EXPECT_GT (run.offsetDb, 9.0f);

        // The same with a negative range lowers the band by as much.
        DetectorRun cut;
        cut.settings.thresholdDb = -60.0f;
        cut.settings.rangeDb = -12.0f;
        cut.feedSine (1000.0, -20.0, 12.0);
        cut.feedSine (1000.0, -10.0, 0.1);
        EXPECT_NEAR (cut.offsetDb, -run.offsetDb, 1e-4);
    }

    TEST (DynamicDetector, OnlyTheBandsRegionCounts)
    {
        // A loud sine two decades away from a bell's detector is mostly filtered out; a low shelf's
        // lowpass detector hears it.
        DetectorRun bell;
        bell.settings.frequencyHz = 5000.0;
        bell.settings.q = 2.0;
        bell.settings.thresholdDb = -30.0f;
        bell.settings.rangeDb = 6.0f;
        bell.feedSine (50.0, -6.0, 0.5);
        EXPECT_LT (bell.detector.levelDb(), -50.0f);
        EXPECT_EQ (bell.offsetDb, 0.0f);

        DetectorRun shelf = bell;
        shelf.settings.type = BandType::lowShelf;
        shelf.feedSine (50.0, -6.0, 0.5);
        EXPECT_NEAR (shelf.detector.levelDb(), -6.0f, 0.2f);
        EXPECT_EQ (shelf.offsetDb, 6.0f);
    }

    TEST (DynamicDetector, ChannelModesPickTheirSignalAndMonoInputFiltersTheOneChannel)
    {
        // Left and right in antiphase: no mid at all, all side.
        const auto left = sine (1000.0, 0.5, (int) rate / 2);
        auto right = left;
        for (auto& v : right)
            v = -v;

        struct Case
        {
            int channelMode;
            bool stereo;
            float expectedDb;
        };
        const auto full = (float) (20.0 * std::log10 (0.5));
        const Case cases[] = {
            { 0, true, full }, // the louder of the two
            { 1, true, -120.0f }, // mid: nothing (the 1e-6 floor)
            { 2, true, full }, // side: (L - R) / 2 = L
            { 1, false, full }, // mono: the one channel, whatever the mode
            { 2, false, full },
        };
        for (const auto& c : cases)
        {
            DetectorRun run;
            run.settings.channelMode = c.channelMode;
            run.settings.rangeDb = 6.0f;
            run.feed (left, c.stereo ? &right : nullptr);
            EXPECT_NEAR (run.detector.levelDb(), c.expectedDb, 0.1f)
                << "channel mode " << c.channelMode << (c.stereo ? " stereo" : " mono");
        }
    }

    TEST (DynamicDetector, AFamilyChangeClearsTheDetectorAndRestartsTheSlowLevel)
    {
        DetectorRun run;
        run.settings.thresholdDb = -60.0f;
        run.settings.rangeDb = 6.0f;
        run.feedSine (100.0, -12.0, 2.0);
        ASSERT_TRUE (run.detector.isSlowLevelValid());
        const auto bellSlow = run.detector.slowLevelDb();

        // Bell to low shelf: the first block of the new family sets the slow level from its own level.
        run.settings.type = BandType::lowShelf;
        run.feed (sine (100.0, amplitudeOfDb (-12.0), block, run.position));
        EXPECT_EQ (run.detector.family(), DetectorFamily::lowpass);
        EXPECT_EQ (run.detector.slowLevelDb(), run.detector.levelDb());
        EXPECT_NE (run.detector.slowLevelDb(), bellSlow);

        // A frequency move only redesigns: the slow level carries on.
        const auto before = run.detector.slowLevelDb();
        run.settings.frequencyHz = 200.0;
        run.feed (sine (100.0, amplitudeOfDb (-12.0), block, run.position));
        EXPECT_NE (run.detector.slowLevelDb(), run.detector.levelDb());
        EXPECT_NEAR (run.detector.slowLevelDb(), before, 0.5f);
    }

    TEST (DynamicDetector, NonFiniteInputCountsAsSilence)
    {
        DetectorRun run;
        run.settings.rangeDb = 6.0f;
        run.settings.thresholdDb = -30.0f;
        std::vector<float> x ((size_t) block * 4, std::numeric_limits<float>::quiet_NaN());
        x[10] = std::numeric_limits<float>::infinity();
        run.feed (x);
        EXPECT_EQ (run.detector.levelDb(), -120.0f);
        EXPECT_EQ (run.offsetDb, 0.0f);
        run.feedSine (1000.0, -10.0, 0.2);
        EXPECT_EQ (run.offsetDb, 6.0f);
    }

    //==============================================================================
    TEST (DynamicBandsBank, OnlyBandsThatAreOnWithARangeAndAGainTypeAreDynamic)
    {
        FilterTestParameters params;
        DynamicBands bank;
        bank.prepare (rate);

        // Band 1: a bell with a 0.04 dB range and dynOn set; band 2: a low cut with 6 dB; band 3: a
        // bell with 6 dB but off; band 4: a real dynamic bell.
        const struct
        {
            int type;
            float range;
            bool on;
            bool dynamic;
        } bands[] = { { BandType::bell, 0.04f, true, false },
                      { BandType::lowCut, 6.0f, true, false },
                      { BandType::bell, 6.0f, false, false },
                      { BandType::bell, 6.0f, true, true } };

        for (int j = 0; j < 4; ++j)
        {
            params.setBand (j, "type", (float) bands[j].type);
            params.setBand (j, "freq", 1000.0f);
            params.setBand (j, "dynOn", 1.0f);
            params.setBand (j, "dynRange", bands[j].range);
            params.setBand (j, "dynThr", -30.0f);
            params.setBand (j, "on", bands[j].on ? 1.0f : 0.0f);
            EXPECT_EQ (isDynamicBand (params.pointers().bands[(size_t) j]), bands[j].dynamic) << "band " << j + 1;
        }

        const auto x = sine (1000.0, 0.5, (int) rate / 4);
        for (size_t start = 0; start < x.size(); start += block)
            bank.runDynamicDetectors (params.pointers(), x.data() + start, nullptr, false,
                                      (int) std::min ((size_t) block, x.size() - start));

        for (int j = 0; j < NB; ++j)
        {
            const bool dynamic = j == 3;
            EXPECT_EQ (bank.gainDb (j), dynamic ? 6.0f : 0.0f) << "band " << j + 1;
            EXPECT_EQ (bank.levelDb (j), dynamic ? bank.detector (j).levelDb() : -60.0f) << "band " << j + 1;
        }
        EXPECT_TRUE (bank.anyOffset());

        // Switched off: offset, meter and detector cleared in the next block.
        params.setBand (3, "on", 0.0f);
        bank.runDynamicDetectors (params.pointers(), x.data(), nullptr, false, block);
        EXPECT_FALSE (bank.anyOffset());
        EXPECT_EQ (bank.levelDb (3), -60.0f);
        EXPECT_FALSE (bank.detector (3).isSlowLevelValid());
    }

} // namespace
} // namespace corvo
