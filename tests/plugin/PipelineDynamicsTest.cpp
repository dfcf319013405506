// Dynamic bands and the band solo as a host hears them: the control rate, attack and release on
// audio, mono routing, the delta filters of the FIR modes and the editor's audition.

#include "PipelineTestHost.h"

#include <gtest/gtest.h>

#include <thread>

using namespace corvo::testing;

namespace
{
void setDynamics (PipelineHost& host, int band, float rangeDb, float thresholdDb, float attackMs = 12.4f,
                  float releaseMs = 128.7f)
{
    const auto id = [band] (const char* suffix) { return "b" + juce::String (band) + "_" + suffix; };
    host.set (id ("dynRange"), rangeDb);
    host.set (id ("dynThr"), thresholdDb);
    host.set (id ("dynAtk"), attackMs);
    host.set (id ("dynRel"), releaseMs);
}

//==============================================================================
struct SplitCase
{
    const char* what;
    double rate;
    int type;
    float rangeDb;
    int expectedLength;
};

class PipelineSubBlocks : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P (PipelineSubBlocks, ADynamicBandSplitsTheBufferInto64dSampleSubBlocks)
{
    const auto& c = GetParam();
    PipelineHost host (2);
    host.setBand ({ 1, c.type, 1000.0f, 3.0f, 1.0f, Routing::stereo });
    setDynamics (host, 1, c.rangeDb, -30.0f);
    host.prepare (c.rate, 512);
    host.settle();

    EXPECT_EQ (host.processor.subBlockLength (512), c.expectedLength) << c.what;
}

INSTANTIATE_TEST_SUITE_P (
    ControlRate, PipelineSubBlocks,
    ::testing::Values (SplitCase { "bell at 48 kHz: eight of 64", 48000.0, BandType::bell, 3.0f, 64 },
                       SplitCase { "bell at 96 kHz: four of 128", 96000.0, BandType::bell, 3.0f, 128 },
                       SplitCase { "low cut: no dynamics", 48000.0, BandType::lowCut, 6.0f, 512 },
                       SplitCase { "0.04 dB range: not dynamic", 48000.0, BandType::bell, 0.04f, 512 },
                       SplitCase { "cut below the threshold", 44100.0, BandType::bell, -6.0f, 64 }));

//==============================================================================
/** Output-to-input level (dB) of each 64-sample piece: two periods of 1500 Hz at 48 kHz. */
std::vector<double> pieceGainsDb (const Signal& in, const Signal& out)
{
    std::vector<double> gains;
    for (size_t start = 0; start + 64 <= in[0].size(); start += 64)
    {
        double e_in = 0.0, e_out = 0.0;
        for (size_t k = start; k < start + 64; ++k)
        {
            e_in += (double) in[0][k] * in[0][k];
            e_out += (double) out[0][k] * out[0][k];
        }
        gains.push_back (10.0 * std::log10 (e_out / e_in));
    }
    return gains;
}

/** First sample (a multiple of 64) from `from` on at which the gain is at or below `db` (or, with
    `rising`, at or above it). */
int firstCrossing (const std::vector<double>& gains, int from, double db, bool rising)
{
    for (auto i = (size_t) (from / 64); i < gains.size(); ++i)
        if (rising ? gains[i] >= db : gains[i] <= db)
            return (int) i * 64;
    return -1;
}

TEST (PipelineDynamics, AttackAndReleaseAreHeardWithTheSetTimes)
{
    // A dynamic bell at 1.5 kHz (static 0 dB, range -12 dB, threshold -40 dB) and a 1.5 kHz tone
    // stepping from -70 to -20 dBFS and back. The level follower rises as 1 - e^(-t / attack) and
    // falls as e^(-t / release); an offset of -6 dB means 6 dB over the threshold (just past the
    // 10.6 dB knee's top), -11 dB 11 dB over it.
    constexpr double rate = 48000.0;
    constexpr double attackMs = 50.0, releaseMs = 100.0;
    constexpr int stepUp = 48000, stepDown = 96000, total = 144000;
    constexpr double low = 0.000316227766, high = 0.1;

    PipelineHost host (2);
    host.setBand ({ 1, BandType::bell, 1500.0f, 0.0f, 1.0f, Routing::stereo });
    setDynamics (host, 1, -12.0f, -40.0f, (float) attackMs, (float) releaseMs);
    host.prepare (rate, 512);

    Signal in = silence (2, total);
    for (int k = 0; k < total; ++k)
    {
        const auto a = k >= stepUp && k < stepDown ? high : low;
        in[0][(size_t) k] = in[1][(size_t) k] = (float) (a * std::sin (6.283185307179586 * 1500.0 * k / rate));
    }
    const auto gains = pieceGainsDb (in, host.process (in, 512));

    EXPECT_NEAR (gains[(size_t) (stepUp / 64 - 1)], 0.0, 0.01); // quiet: no offset
    EXPECT_NEAR (gains[(size_t) (stepDown / 64 - 1)], -12.0, 0.05); // loud: the whole range

    // Expected times from the envelopes; the offset reaches the audio one 64-sample piece later.
    const auto levelFor = [] (double overDb) { return std::pow (10.0, (-40.0 + overDb) / 20.0); };
    const auto attackTime = [&] (double overDb)
    { return -attackMs * 0.001 * rate * std::log ((high - levelFor (overDb)) / (high - low)); };
    const auto releaseTime = [&] (double overDb)
    { return -releaseMs * 0.001 * rate * std::log ((levelFor (overDb) - low) / (high - low)); };

    for (const auto overDb : { 6.0, 11.0 })
    {
        const auto atk = firstCrossing (gains, stepUp, -overDb, false) - stepUp;
        EXPECT_GE (atk, attackTime (overDb) - 64) << overDb << " dB over";
        EXPECT_LE (atk, attackTime (overDb) + 3 * 64) << overDb << " dB over";
    }
    for (const auto overDb : { 11.0, 6.0 })
    {
        // From a few pieces after the step: the bell's ringing of the loud tone dies away first.
        const auto rel = firstCrossing (gains, stepDown + 256, -overDb + 0.01, true) - stepDown;
        EXPECT_GE (rel, releaseTime (overDb) - 64) << overDb << " dB over";
        EXPECT_LE (rel, releaseTime (overDb) + 3 * 64) << overDb << " dB over";
    }
    EXPECT_NEAR (gains.back(), 0.0, 0.01);
}

TEST (PipelineDynamics, OnMonoInputAMidBandActsAndASideBandDoesNothing)
{
    for (const auto chan : { Routing::mid, Routing::side })
    {
        PipelineHost host (1);
        host.setBand ({ 1, BandType::bell, 1000.0f, 4.0f, 1.0f, chan });
        setDynamics (host, 1, 6.0f, -40.0f);
        host.prepare (48000.0, 256);

        const auto in = sines ({ 1000.0 }, 0.5, 48000.0, 24000);
        const auto out = host.process (in, 256);
        const auto& meter = host.processor.getDynamicBands();

        // Either detector hears the one channel, but a Side band has nothing to act on.
        EXPECT_EQ (meter.gainDb (0), 6.0f);
        if (chan == Routing::side)
        {
            EXPECT_EQ (out[0], in[0]);
        }
        else
        {
            // Static 4 dB plus the full 6 dB offset at the band's centre.
            EXPECT_NEAR (pieceGainsDb (in, out).back(), 10.0, 0.05);
        }
    }
}

TEST (PipelineDynamics, TheFirModesCarryTheOffsetInDeltasAndNaturalPhaseInTheBandSections)
{
    for (const auto mode : { 1, 2, 3 })
    {
        PipelineHost host (2);
        host.set ("phaseMode", (float) mode);
        host.setBand ({ 1, BandType::bell, 1000.0f, 4.0f, 1.0f, Routing::stereo });
        setDynamics (host, 1, 6.0f, -40.0f);
        host.prepare (48000.0, 256);
        // The detectors hear the input delayed by the mode's latency (up to 0.77 s here).
        host.process (sines ({ 1000.0, 1000.0 }, 0.5, 48000.0, 96000), 256);

        const auto& p = host.processor;
        ASSERT_EQ (p.getDynamicBands().gainDb (0), 6.0f) << "mode " << mode;
        EXPECT_EQ (p.getDynamicDeltas().delta (0).sectionCount() > 0, mode != 1) << "mode " << mode;
        EXPECT_EQ (p.getBandFilters().lastAppliedOffsetDb (0), 6.0f) << "mode " << mode;

        // Back to static: the delta goes with the offset.
        host.process (silence (2, 96000), 256);
        EXPECT_EQ (p.getDynamicBands().gainDb (0), 0.0f);
        EXPECT_EQ (p.getDynamicDeltas().delta (0).sectionCount(), 0);
    }
}

//==============================================================================
TEST (PipelineSolo, TheAuditionHoldsWhileTheEditorPollsAndLapsesAfterASecond)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 240; // 5 ms
    PipelineHost host (2);
    // The band need not be on to be auditioned; off, the rest of the chain passes the input exactly.
    host.setBand ({ 3, BandType::bell, 1000.0f, 6.0f, 1.41421356f, Routing::stereo });
    host.switchBand (3, false);
    host.prepare (rate, blockSize);
    host.settle();

    // 100 Hz lies more than three octaves below the soloed band's octave around 1 kHz.
    const auto in = sines ({ 100.0, 100.0 }, 0.5, rate, blockSize * 8);
    auto& p = host.processor;
    p.requestSolo (2, juce::Time::getMillisecondCounter() - 900);

    auto out = host.process (in, blockSize);
    EXPECT_EQ (p.getBandSolo().heldBand(), 2);
    EXPECT_LT (std::abs (out[0].back()), 0.5f * 0.01f);

    // No poll for more than a second: the full mix is back after the 15 ms fade.
    std::this_thread::sleep_for (std::chrono::milliseconds (110));
    out = host.process (in, blockSize);
    const auto fade = (int) (0.015 * rate);
    for (int k = fade; k < (int) in[0].size(); ++k)
        ASSERT_EQ (out[0][(size_t) k], in[0][(size_t) k]) << k;
    EXPECT_EQ (p.getBandSolo().heldBand(), -1);

    // A refresh stamped after the block read the counter (the editor ticked during the block)
    // counts as just now, not as one more than a second old.
    p.keepSoloAlive (juce::Time::getMillisecondCounter() + 5);
    out = host.process (in, blockSize);
    EXPECT_EQ (p.getBandSolo().heldBand(), 2);
}

} // namespace
