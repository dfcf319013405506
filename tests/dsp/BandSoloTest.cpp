/*
 * Tests the band audition in two parts. soloRegionFor turns a band's type, frequency and Q into a
 * lowpass, highpass or band-pass region with edge frequencies. BandSolo filters stereo blocks to
 * the requested band's region, reading the band settings through params.pointers() on each process
 * call. The fixture sets three bands and re-prepares before each level measurement, so earlier
 * requests and states do not carry over. weight, heldBand and sectionCount expose the crossfade
 * position, the band held and the filter size.
 */
#include "FilterTestParameters.h"
#include "FilterTestSignals.h"

#include "design/BandTypes.h"
#include "dsp/BandSolo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace corvo
{
namespace
{
    using namespace corvo::testing;
    namespace BandType = design::BandType;

    constexpr double rate = 48000.0;
    constexpr int block = 256;
    // 720 samples: the 15 ms fade at 48 kHz, rounded down.
    const int rampSamples = (int) std::floor (0.015 * rate);

    struct RegionCase
    {
        const char* what;
        int type;
        double frequency, q;
        SoloRegion::Shape shape;
        // Expected edges; only highHz is checked for lowpass regions and only lowHz for highpass
        // ones.
        double lowHz, highHz;
    };

    TEST (BandSoloRegion, EachTypeListensToTheRegionItActsOn)
    {
        using Shape = SoloRegion::Shape;
        // Edges at f/2^(1/6) and f·2^(1/6) span a third of an octave, which the Q 10 bell is
        // expected to get even though its own bandwidth is narrower.
        const auto third = std::pow (2.0, 1.0 / 6.0);
        // Bandwidth in octaves for Q = 1.41421356, by 2·asinh(1/(2Q))/ln 2. It comes to 1, as
        // checked below, so that bell's edges are 1000/√2 and 1000·√2 Hz.
        const auto oneOctave = 2.0 * std::asinh (1.0 / (2.0 * 1.41421356)) / std::log (2.0);
        const auto bellHalf = std::pow (2.0, oneOctave / 2.0);
        const auto flatTopHalf = std::pow (2.0, (1.0 + 1.0) / 2.0); // width 1.41421356 / 1.41421356 + 1

        // By that formula the Q 0.1 bell would span about 6.7 octaves, yet it is expected at four,
        // 250 to 4000 Hz. The last two cases hold edges inside 20 Hz and 0.49 fs: 25 Hz gives 20
        // to 100 Hz, and 20 kHz gives 5000 to 23520 Hz.
        const RegionCase cases[] = {
            { "low shelf", BandType::lowShelf, 100.0, 1.0, Shape::lowpass, 20.0, 100.0 },
            { "low cut", BandType::lowCut, 80.0, 1.0, Shape::lowpass, 20.0, 80.0 },
            { "Brit HP", BandType::britHighpass, 80.0, 1.0, Shape::lowpass, 20.0, 80.0 },
            { "high cut", BandType::highCut, 8000.0, 1.0, Shape::highpass, 8000.0, 20000.0 },
            { "passive hi cut", BandType::passiveHiCut, 8000.0, 1.0, Shape::highpass, 8000.0, 20000.0 },
            { "bell, one octave", BandType::bell, 1000.0, 1.41421356, Shape::bandPass, 1000.0 / bellHalf,
              1000.0 * bellHalf },
            { "narrow bell, a third", BandType::bell, 1000.0, 10.0, Shape::bandPass, 1000.0 / third, 1000.0 * third },
            { "wide bell, four octaves", BandType::bell, 1000.0, 0.1, Shape::bandPass, 250.0, 4000.0 },
            { "tilt, two octaves", BandType::tilt, 1000.0, 9.0, Shape::bandPass, 500.0, 2000.0 },
            { "flat top", BandType::flatTop, 1000.0, 1.41421356, Shape::bandPass, 1000.0 / flatTopHalf,
              1000.0 * flatTopHalf },
            { "edges held to 20 Hz", BandType::bell, 25.0, 0.1, Shape::bandPass, 20.0, 100.0 },
            { "edges held to 0.49 fs", BandType::bell, 20000.0, 0.1, Shape::bandPass, 5000.0, 0.49 * rate },
        };

        EXPECT_NEAR (oneOctave, 1.0, 1e-6);
        for (const auto& c : cases)
        {
            const auto r = soloRegionFor (c.type, c.frequency, c.q, rate);
            EXPECT_EQ (r.shape, c.shape) << c.what;
            if (c.shape != Shape::lowpass)
            {
                EXPECT_NEAR (r.lowHz, c.lowHz, 1e-6 * c.lowHz) << c.what;
            }
            if (c.shape != Shape::highpass)
            {
                EXPECT_NEAR (r.highHz, c.highHz, 1e-6 * c.highHz) << c.what;
            }
        }
    }

    //==============================================================================
    class BandSoloTest : public ::testing::Test
    {
    protected:
        // Band 0 is a low shelf at 100 Hz, band 1 a high cut at 8 kHz and band 2 a one-octave bell
        // at 1 kHz.
        void SetUp() override
        {
            setBand (0, BandType::lowShelf, 100.0f, 1.0f);
            setBand (1, BandType::highCut, 8000.0f, 1.0f);
            setBand (2, BandType::bell, 1000.0f, 1.41421356f);
            solo.prepare (rate);
        }

        void setBand (int index, int type, float frequency, float q)
        {
            params.setBand (index, "type", (float) type);
            params.setBand (index, "freq", frequency);
            params.setBand (index, "q", q);
        }

        /** Runs a stereo sine through `numBlocks` blocks with the request, returns the last block's left
            channel. */
        std::vector<float> run (double frequency, int requested, int numBlocks)
        {
            std::vector<float> left ((size_t) block), right ((size_t) block);
            for (int b = 0; b < numBlocks; ++b)
            {
                for (int k = 0; k < block; ++k)
                    left[(size_t) k] = right[(size_t) k] =
                        (float) std::sin (twoPi * frequency * (double) (position + k) / rate);
                // position carries the sine's phase across blocks and calls, so consecutive runs
                // form one continuous signal.
                position += block;
                float* channels[2] = { left.data(), right.data() };
                solo.process (channels, 2, block, requested, params.pointers());
            }
            return left;
        }

        double levelDb (double frequency, int requested)
        {
            solo.prepare (rate);
            position = 0;
            // 24000 samples give 93 whole blocks of 256. Only the last block is measured, long
            // after the fade ends.
            const auto out = run (frequency, requested, (int) (0.5 * rate) / block);
            double peak = 0.0;
            for (auto v : out)
                peak = std::max (peak, (double) std::abs (v));
            // A unit sine passed unchanged peaks at 1, so 0 dB means no change.
            return 20.0 * std::log10 (peak);
        }

        FilterTestParameters params;
        BandSolo solo;
        int position = 0;
    };

    // For band 0's lowpass at 100 Hz, 400 Hz is two octaves up, so about −48 dB at 24 dB per
    // octave, and the corner is the Butterworth −3.01 dB. For band 2, 177 Hz is two octaves below
    // its 707.1 Hz edge.
    TEST_F (BandSoloTest, TheAuditionPassesTheBandsRegionWith24DbPerOctaveEdges)
    {
        struct Case
        {
            int band;
            double frequency, expectedDb, toleranceDb;
        };
        const Case cases[] = {
            { 0, 25.0, 0.0, 0.1 }, // low shelf at 100 Hz: below passes
            { 0, 100.0, -3.01, 0.05 }, // the Butterworth corner
            { 0, 400.0, -48.0, 1.5 }, // two octaves up: 24 dB/oct
            { 1, 15000.0, 0.0, 0.3 }, // high cut at 8 kHz: above passes
            { 1, 2000.0, -48.0, 1.5 }, { 2, 1000.0, 0.0, 0.6 }, // the bell's octave around 1 kHz
            { 2, 707.1, -3.0, 0.6 }, // its edges
            { 2, 1414.2, -3.0, 0.6 },  { 2, 177.0, -48.0, 2.0 },
        };
        for (const auto& c : cases)
            EXPECT_NEAR (levelDb (c.frequency, c.band), c.expectedDb, c.toleranceDb)
                << "band " << c.band + 1 << " at " << c.frequency << " Hz";

        // Nothing requested: the signal is untouched.
        EXPECT_NEAR (levelDb (400.0, -1), 0.0, 1e-3);
        EXPECT_NEAR (levelDb (400.0, NB), 0.0, 1e-3);
    }

    // With 720 fade samples and blocks of 256, one block leaves the weight between 0 and 1, and
    // 720/256 + 1 = 3 more blocks reach 1. Moving from band 2 to band 0 swaps 4 sections for 2
    // without moving the weight. Release takes ceil(720/256) = 3 blocks.
    TEST_F (BandSoloTest, FadesInAndOutOver15msAndSwitchesBandsWithoutAFade)
    {
        // Fade in: equal-power crossfade, at rest after floor(0.015 fs) samples.
        run (1000.0, 2, 1);
        EXPECT_GT (solo.weight(), 0.0f);
        EXPECT_LT (solo.weight(), 1.0f);
        run (1000.0, 2, rampSamples / block + 1);
        EXPECT_EQ (solo.weight(), 1.0f);
        EXPECT_EQ (solo.heldBand(), 2);
        EXPECT_EQ (solo.sectionCount(), 4);

        // Another band: the filter changes at once (now the low shelf's lowpass), the weight stays.
        run (1000.0, 0, 1);
        EXPECT_EQ (solo.weight(), 1.0f);
        EXPECT_EQ (solo.heldBand(), 0);
        EXPECT_EQ (solo.sectionCount(), 2);

        // Released: back to the full mix within 15 ms, then the band is dropped.
        const auto blocksToRest = (rampSamples + block - 1) / block;
        run (1000.0, -1, blocksToRest);
        EXPECT_EQ (solo.weight(), 0.0f);
        EXPECT_EQ (solo.heldBand(), -1);
        EXPECT_EQ (solo.sectionCount(), 0);
        // After release the next block must equal the input sine exactly, recomputed from
        // position.
        const auto next = run (1000.0, -1, 1);
        for (int k = 0; k < block; ++k)
            ASSERT_EQ (next[(size_t) k], (float) std::sin (twoPi * 1000.0 * (double) (position - block + k) / rate));
    }

    // A low shelf at 20 kHz gives a lowpass region that passes a constant 0.25 unchanged, so the
    // output shows only the crossfade.
    TEST_F (BandSoloTest, TheCrossfadeKeepsThePowerOfCorrelatedHalves)
    {
        // Halfway through the fade with a signal the filter passes unchanged, an equal-power
        // crossfade gives sin + cos = 1.414 at most: never a dip, never more than 3 dB up.
        setBand (3, BandType::lowShelf, 20000.0f, 1.0f);
        std::vector<float> left ((size_t) rampSamples, 0.25f), right = left;
        float* channels[2] = { left.data(), right.data() };
        solo.process (channels, 2, rampSamples, 3, params.pointers());
        for (int k = rampSamples / 4; k < rampSamples; ++k)
        {
            // The angle is (k+1)/720 · π/2. At k = 359 it is π/4 and 0.25·(sin + cos) ≈ 0.354. At
            // k = 719 it is π/2 and the output is back to 0.25.
            const auto a = (double) (k + 1) / rampSamples * 1.5707964;
            EXPECT_NEAR (left[(size_t) k], 0.25 * (std::sin (a) + std::cos (a)), 0.01) << k;
        }
    }

} // namespace
} // namespace corvo
