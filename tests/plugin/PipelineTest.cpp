// The block pipeline as a host sees it: latency alignment and its crossfades, the bypass, non-finite
// input, host block sizes and the output gain.

#include "PipelineTestHost.h"

#include <gtest/gtest.h>

using namespace corvo::testing;

namespace
{
constexpr float quarterTurn = 1.5707964f;

/** The framework's linear ramp as the bypass runs it: `length` steps from `from` to `to`. */
std::vector<float> rampValues (float from, float to, int length, int count)
{
    // reset takes a step count, so each getNextValue moves by (to - from) / length and then holds
    // at `to`. With length 1102 from 0 to 1, the first value is 1/1102 and the 1102nd is exactly
    // 1.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> ramp;
    ramp.reset (length);
    // Sets both current and target to `from` first, so the ramp starts there rather than from
    // whatever the smoother held.
    ramp.setCurrentAndTargetValue (from);
    ramp.setTargetValue (to);
    // `count` may exceed `length`; the values past the ramp stay at `to`, as the bypass does once
    // it rests.
    std::vector<float> v ((size_t) count);
    for (auto& x : v)
        x = ramp.getNextValue();
    return v;
}

//==============================================================================
TEST (PipelineLatency, LinearPhaseGivesTheInputDelayedByTheReportedLatencyAndLeavesItWithoutASplice)
{
    constexpr double rate = 44100.0;
    // The latency the processor reports in linear-phase mode (phaseMode 2) at 44.1 kHz, checked at
    // the switch.
    constexpr int linearPhaseLatency = 16895;
    // 0.010 × 44100 = 441 samples for the latency-alignment fade.
    constexpr int alignFade = 441; // 10 ms
    // 0.025 × 44100 = 1102.5, so the bypass-style ramp has 1102 steps.
    constexpr int bypassFade = 1102; // floor (25 ms)
    // switchAt and backAt are multiples of 512 (blocks 40 and 80), so the callback sees them as
    // block starts. total leaves 5120 samples after the return, more than the 1102-sample fade
    // rounded up to a block.
    constexpr int switchAt = 20480, backAt = 40960, total = 46080;

    PipelineHost host (2);
    host.prepare (rate, 512);
    // The default phase mode reports no latency, so before the switch the expected output is the
    // input itself.
    ASSERT_EQ (host.processor.getLatencySamples(), 0);

    const auto x = sines ({ 440.0, 1000.0 }, 0.5, rate, total);
    const auto y = host.process (x, 512,
                                 [&] (int start)
                                 {
                                     if (start == switchAt || start == backAt)
                                     {
                                         // Index 2 selects linear phase and 0 returns to the
                                         // default. The change lands between blocks, as host
                                         // automation would.
                                         host.set ("phaseMode", start == switchAt ? 2.0f : 0.0f);
                                         // Asked for right after the change, so the check at
                                         // switchAt reads the new latency before that block runs.
                                         host.processor.updateReportedLatency();
                                     }
                                     if (start == switchAt)
                                     {
                                         EXPECT_EQ (host.processor.getLatencySamples(), linearPhaseLatency);
                                     }
                                 });
    // After the switch back and the remaining blocks, the reported latency is 0 again.
    EXPECT_EQ (host.processor.getLatencySamples(), 0);

    // The processed path's fade starts at backAt; index t - backAt picks its gain.
    const auto back = rampValues (0.0f, 1.0f, bypassFade, total - backAt);

    for (size_t c = 0; c < 2; ++c)
    {
        for (int t = 0; t < total; ++t)
        {
            const auto now = (double) x[c][(size_t) t];
            // Zero before the delay line has filled. Here the switch at 20480 already lies past
            // the 16895-sample latency, so `delayed` is real input throughout the fades.
            const auto delayed = t >= linearPhaseLatency ? (double) x[c][(size_t) (t - linearPhaseLatency)] : 0.0;
            // Outside both switch spans, the output must be the undelayed input.
            double expected = now;

            if (t >= switchAt && t < backAt)
            {
                // Towards the delayed input over 10 ms; no kernel yet, so the aligned input is heard.
                const auto g = (double) juce::jmin (1.0f, (float) (t - switchAt + 1) / (float) alignFade);
                // g = (t - switchAt + 1) / 441 reaches 1 at t = switchAt + 440. The output slides
                // linearly from the live input to the delayed one.
                expected = (delayed - now) * g + now;
            }
            else if (t >= backAt)
            {
                // Back towards the undelayed input, while the processed signal fades in from it.
                const auto g = (double) juce::jmin (1.0f, (float) (t - backAt + 1) / (float) alignFade);
                // The alignment runs the other way now: from `delayed` back to `now` over the same
                // 441 samples.
                const auto aligned = (now - delayed) * g + delayed;
                const auto turn = back[(size_t) (t - backAt)] * quarterTurn;
                // At t = backAt the ramp is 1/1102, so nearly all weight is on `aligned`. It ends
                // fully on `now` after 1102 samples.
                expected = std::cos (turn) * aligned + std::sin (turn) * now;
            }

            // The 1e-6 tolerance allows for float rounding in the crossfade arithmetic on a
            // 0.5-amplitude sine. ASSERT stops at the first bad sample instead of printing
            // thousands.
            ASSERT_NEAR (y[c][(size_t) t], expected, 1.0e-6) << "channel " << c << ", sample " << t;
        }

        // Past the crossfades the output is exactly the input delayed by the reported latency...
        for (int t = switchAt + alignFade; t < backAt; ++t)
            ASSERT_EQ (y[c][(size_t) t], x[c][(size_t) (t - linearPhaseLatency)]) << t;
        // ...and after returning, exactly the input from the first block in which the fade rests.
        constexpr int restingFrom = (backAt + bypassFade + 511) / 512 * 512;
        // restingFrom rounds backAt + bypassFade = 42062 up to the next block start, 83 × 512 =
        // 42496. From there on the output must equal the input bit for bit.
        for (int t = restingFrom; t < total; ++t)
            ASSERT_EQ (y[c][(size_t) t], x[c][(size_t) t]) << t;

        // Neither switch splices: no step beyond the sine's own, allowing for the equal-power sum.
        const auto own = largestStep (x[c], 1, (size_t) switchAt);
        // Starting at switchAt - 1 includes the step across the switch itself. The 1.5 factor
        // leaves room for cos + sin, which peaks at sqrt 2 ≈ 1.414 mid-fade.
        EXPECT_LT (largestStep (y[c], (size_t) switchAt - 1, (size_t) total), 1.5f * own) << "channel " << c;
    }
}

//==============================================================================
TEST (PipelineBypass, CrossfadesWithEqualPowerAgainstTheInputAndRestsOnItExactly)
{
    constexpr double rate = 44100.0;
    constexpr int fade = 1102; // floor (0.025 fs)
    // Both switch points are block starts (blocks 16 and 32). The bypass rests for 8192 - 1102
    // samples before it is released.
    constexpr int onAt = 8192, offAt = 16384, total = 24576;

    // Both hosts get identical bands and settle, so the reference's output is the wet signal the
    // bypassed host would give without bypass.
    const auto configure = [] (PipelineHost& h)
    {
        h.setBand ({ 1, BandType::bell, 700.0f, 9.0f, 1.0f, Routing::stereo });
        h.setBand ({ 2, BandType::highShelf, 3000.0f, -6.0f, 0.7f, Routing::mid });
        h.prepare (rate, 512);
        h.settle();
    };

    // The reference never sees the bypass parameter; it supplies `wet` for every sample.
    PipelineHost bypassed (2), reference (2);
    configure (bypassed);
    configure (reference);

    const auto x = sines ({ 1000.0, 450.0 }, 0.4, rate, total);
    const auto wet = reference.process (x, 512);
    const auto y = bypassed.process (x, 512,
                                     [&] (int start)
                                     {
                                         if (start == onAt || start == offAt)
                                             bypassed.set ("bypass", start == onAt ? 1.0f : 0.0f);
                                     });

    // One ramp per switch, each long enough to cover its whole span, holding at its end value
    // after 1102 steps.
    const auto down = rampValues (1.0f, 0.0f, fade, offAt - onAt);
    const auto up = rampValues (0.0f, 1.0f, fade, total - offAt);

    for (size_t c = 0; c < 2; ++c)
    {
        for (int t = 0; t < total; ++t)
        {
            // A mix of 1 (before onAt) means all wet; 0 means all dry. In float, cos (quarterTurn)
            // is only about -4e-8, so the wet-only span is compared within tolerance.
            const auto mix = t < onAt ? 1.0f : t < offAt ? down[(size_t) (t - onAt)] : up[(size_t) (t - offAt)];
            const auto turn = mix * quarterTurn;
            const auto expected = std::cos (turn) * x[c][(size_t) t] + std::sin (turn) * wet[c][(size_t) t];
            ASSERT_NEAR (y[c][(size_t) t], expected, 1.0e-6f) << "channel " << c << ", sample " << t;
        }

        // The processed signal really differs, and the bypass at rest gives back the input bit for bit.
        EXPECT_GT (largestStep (wet[c], 1, (size_t) onAt), 1.2f * largestStep (x[c], 1, (size_t) onAt));
        // Once the down ramp holds at exactly 0, the dry gain is cos 0 = 1 and the wet gain is sin
        // 0 = 0. Equality is therefore exact, not approximate.
        for (int t = onAt + fade; t < offAt; ++t)
            ASSERT_EQ (y[c][(size_t) t], x[c][(size_t) t]) << t;

        const auto own = juce::jmax (largestStep (x[c], 1, (size_t) total), largestStep (wet[c], 1, (size_t) total));
        // The bound takes the larger of the dry and wet steps and allows 25 % for their sum during
        // the fades.
        EXPECT_LT (largestStep (y[c], 1, (size_t) total), 1.25f * own) << "channel " << c;
    }
}

//==============================================================================
struct NonFiniteCase
{
    // Also gives the instance its test name through the name generator in the instantiation.
    const char* name;
    float value;
    // The phaseMode parameter's index: 0, 1 or 2, as the cases use them.
    int phaseMode;
    bool bypass;
    int position; // sample index of the bad value within a block of 512 (the guard looks at the last)
};

// An empty fixture; it exists only to carry the NonFiniteCase parameter.
class PipelineNonFinite : public ::testing::TestWithParam<NonFiniteCase>
{
};

TEST_P (PipelineNonFinite, NeverReachesTheOutputAndTheRestMatchesAZeroInItsPlace)
{
    const auto& nf = GetParam();
    // The bad sample sits in block 5 of 40, so the run has settled before it and has 34 blocks
    // after it to show any lingering damage.
    constexpr int badAt = 5 * 512, total = 40 * 512;

    // A fresh host per call, so the clean and dirty runs start from identical state.
    const auto run = [&nf] (const Signal& input)
    {
        PipelineHost host (2);
        host.setBand ({ 1, BandType::bell, 1000.0f, 6.0f, 0.7f, Routing::stereo });
        host.setBand ({ 2, BandType::lowShelf, 150.0f, -4.0f, 0.7f, Routing::side });
        host.set ("tilt", 2.0f);
        host.set ("phaseMode", (float) nf.phaseMode);
        host.set ("bypass", nf.bypass ? 1.0f : 0.0f);
        host.prepare (48000.0, 512);
        host.settle();
        return host.process (input, 512);
    };

    auto clean = noise (2, total);
    // The clean input holds 0 where the dirty one holds the bad value, so the two inputs differ in
    // that one sample only.
    clean[0][(size_t) (badAt + nf.position)] = 0.0f;
    auto dirty = clean;
    dirty[0][(size_t) (badAt + nf.position)] = nf.value;

    const auto expected = run (clean);
    const auto y = run (dirty);

    for (size_t c = 0; c < 2; ++c)
        for (size_t k = 0; k < (size_t) total; ++k)
        {
            ASSERT_TRUE (std::isfinite (y[c][k])) << nf.name << ": channel " << c << ", sample " << k;
            // Every sample must match the zero-substituted run, including the rest of the faulty
            // block and everything after it.
            ASSERT_NEAR (y[c][k], expected[c][k], 1.0e-6f) << nf.name << ": channel " << c << ", sample " << k;
        }
}

const auto nan = std::numeric_limits<float>::quiet_NaN();
const auto inf = std::numeric_limits<float>::infinity();

// The cases cover mid-block and last-sample positions, both signs of infinity, bypass on, and
// phase modes 1 and 2.
INSTANTIATE_TEST_SUITE_P (InputFaults, PipelineNonFinite,
                          ::testing::Values (NonFiniteCase { "NaNMidBlock", nan, 0, false, 200 },
                                             NonFiniteCase { "NaNLastSample", nan, 0, false, 511 },
                                             NonFiniteCase { "InfMidBlock", -inf, 0, false, 37 },
                                             NonFiniteCase { "NaNWhileBypassed", nan, 0, true, 200 },
                                             NonFiniteCase { "InfWhileBypassed", inf, 0, true, 511 },
                                             NonFiniteCase { "NaNInLinearPhase", nan, 2, false, 200 },
                                             NonFiniteCase { "NaNInNaturalPhase", nan, 1, false, 511 }),
                          [] (const auto& tp) { return std::string (tp.param.name); });

TEST (PipelineOverflow, AnInputAtTheTopOfTheFloatRangeNeverComesOutInfinite)
{
    // One sample of -FLT_MAX into a +12 dB bell: the band's first samples of ringing overflow a float
    // while the end of the block is finite again. That block comes out silent; every block is finite.
    PipelineHost host (2);
    // Gain 12 in its own units (dB, by the file's comment) drives the ringing past the float
    // range.
    host.setBand ({ 1, BandType::bell, 1000.0f, 12.0f, 0.7f, Routing::stereo });
    host.prepare (48000.0, 512);
    host.settle();

    auto x = silence (2, 4 * 512);
    // lowest() is -FLT_MAX, the most negative finite float.
    x[0][600] = std::numeric_limits<float>::lowest();
    const auto y = host.process (x, 512);

    for (size_t c = 0; c < 2; ++c)
        for (size_t k = 0; k < y[c].size(); ++k)
            ASSERT_TRUE (std::isfinite (y[c][k])) << "channel " << c << ", sample " << k;
    // Sample 600 lies in the second 512-sample block; the output at the position of the extreme
    // input is exactly 0.
    EXPECT_EQ (y[0][600], 0.0f);
}

//==============================================================================
struct BlockCase
{
    // Passed to prepare as the maximum block size.
    int preparedMaximum;
    // The block size used for both settle and process. Some cases exceed preparedMaximum (512 with
    // 2048, 64 with 1000).
    int hostBlock;
};

class PipelineBlockSizes : public ::testing::TestWithParam<BlockCase>
{
};

// Renders one fixed configuration with a given block layout. Only the block sizes differ between
// calls, so any output difference comes from how blocks are split.
Signal renderStaticSettings (const BlockCase& blocks, const Signal& input)
{
    PipelineHost host (2);
    host.setBand ({ 1, BandType::lowCut, 50.0f, 0.0f, 0.7f, Routing::stereo, 1 });
    host.setBand ({ 3, BandType::bell, 900.0f, 5.0f, 1.2f, Routing::stereo });
    host.setBand ({ 6, BandType::bell, 2500.0f, -7.0f, 2.0f, Routing::mid });
    host.setBand ({ 11, BandType::highShelf, 7000.0f, 4.0f, 0.7f, Routing::side });
    host.set ("tilt", 1.5f);
    host.set ("pultec", 1.0f);
    host.set ("pultecUnity", 0.0f); // the amplifier's gain and harmonic path run too
    host.set ("plLowBoost", 4.0f);
    host.set ("plHighBoost", 3.0f);
    host.set ("airLevel", 40.0f);
    host.set ("output", -2.0f);
    host.prepare (48000.0, blocks.preparedMaximum);
    // Settling uses the host block size too, so the whole run, not just the measured part, uses
    // that layout.
    host.settle (0.2, blocks.hostBlock);
    return host.process (input, blocks.hostBlock);
}

TEST_P (PipelineBlockSizes, StaticSettingsGiveTheSameOutputAsOneReferenceRun)
{
    const auto input = noise (2, 24000);
    // Blocks of 512 on a 512 preparation serve as the reference run.
    const auto reference = renderStaticSettings ({ 512, 512 }, input);
    const auto y = renderStaticSettings (GetParam(), input);

    for (size_t c = 0; c < 2; ++c)
        for (size_t k = 0; k < input[c].size(); ++k)
            ASSERT_NEAR (y[c][k], reference[c][k], 1.0e-6f) << "channel " << c << ", sample " << k;
}

INSTANTIATE_TEST_SUITE_P (HostBlocks, PipelineBlockSizes,
                          ::testing::Values (BlockCase { 1, 1 }, BlockCase { 512, 1 }, BlockCase { 512, 7 },
                                             BlockCase { 512, 333 }, BlockCase { 64, 64 }, BlockCase { 8192, 8192 },
                                             BlockCase { 8192, 3001 }, BlockCase { 512, 2048 }, BlockCase { 64, 1000 }),
                          [] (const auto& tp) {
                              // Test names read as preparedMaximum_hostBlock, for example 512_7.
                              return std::to_string (tp.param.preparedMaximum) + "_" +
                                     std::to_string (tp.param.hostBlock);
                          });

//==============================================================================
TEST (PipelineOutput, TheOutputGainScalesTheHostSignalOnEveryLayout)
{
    struct Case
    {
        float db;
        // 10^(db / 20): 6 dB gives 1.9952624 and -24 dB gives 0.0630957.
        float factor;
    };

    // Covers the mono and stereo layouts.
    for (const auto channels : { 1, 2 })
        for (const auto& [db, factor] : { Case { 6.0f, 1.9952624f }, Case { -24.0f, 0.0630957f } })
        {
            PipelineHost host (channels);
            host.set ("output", db);
            // Output is set before prepare, and the exact factor is expected from sample 0, so no
            // ramp from unity may show.
            host.prepare (44100.0, 256);

            const auto x = noise (channels, 4000);
            const auto y = host.process (x, 256);

            // A relative tolerance of 2e-7, about two float epsilons, plus a 1e-9 floor so
            // zero-valued input samples still compare.
            for (size_t c = 0; c < (size_t) channels; ++c)
                for (size_t k = 0; k < x[c].size(); ++k)
                    ASSERT_NEAR (y[c][k], factor * x[c][k], 2.0e-7f * std::abs (x[c][k]) + 1.0e-9f)
                        << db << " dB, " << channels << " channel(s), sample " << k;
        }
}

} // namespace
