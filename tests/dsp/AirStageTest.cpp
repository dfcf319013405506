/*
 * Tests AirStage through its impulse response and through sample ratios. A settled impulse
 * response, evaluated with dtft, must equal the dry signal plus level times a first-order
 * high-pass. That high-pass has its corner set by the tone index and capped at 0.45 fs. The other
 * tests check that the level ramps linearly over 20 ms on both channels and that tiny settled
 * levels leave samples bit-identical. prepare takes the starting level and process the target
 * level and tone, so a difference between the two runs the ramp.
 */
#include "dsp/AirStage.h"
#include "dsp/OutputStageTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace corvo
{
namespace
{
    using testing::dtft;
    using testing::makeWork;

    /** The settled stage's impulse response on channel 0. */
    std::vector<double> impulseResponse (double sampleRate, float levelPercent, int tone)
    {
        constexpr int length = 4096;
        // A unit impulse at sample 0, the same on each channel.
        auto work = makeWork (length, [] (int, int k) { return k == 0 ? 1.0 : 0.0; });

        AirStage stage;
        // Prepared at the same level it then processes, so no ramp runs and the response is that
        // of the settled stage.
        stage.prepare (sampleRate, levelPercent);
        stage.process (work.getArrayOfWritePointers(), 1, length, levelPercent, tone);

        return { work.getReadPointer (0), work.getReadPointer (0) + length };
    }

    TEST (AirStage, AddsAFirstOrderHighPassAtTheToneCornerHeldBelow045Fs)
    {
        struct Case
        {
            double sampleRate;
            int tone;
            double cornerHz;
        };
        // Capped corners are 0.45 fs. For example, tone 2 at 44.1 kHz gives 19845 Hz, tone 0 at
        // 22.05 kHz gives 9922.5 Hz and tone 7 at 48 kHz gives 21600 Hz. Tone 1 at 192 kHz stays
        // at 20000 Hz.
        const Case cases[] = {
            { 44100.0, 2, 19845.0 }, // "Silk 32k" held at 0.45 fs
            { 96000.0, 2, 32000.0 }, { 48000.0, 0, 12000.0 },  { 48000.0, 1, 20000.0 }, { 44100.0, 1, 19845.0 },
            { 22050.0, 0, 9922.5 },  { 192000.0, 1, 20000.0 }, { 48000.0, 7, 21600.0 }, // an index beyond the list reads its last entry, held at 0.45 fs
        };

        for (const auto& c : cases)
            for (auto levelPercent : { 100.0f, 50.0f })
            {
                SCOPED_TRACE (::testing::Message()
                              << c.sampleRate << " Hz, tone " << c.tone << ", " << levelPercent << " %");
                const auto h = impulseResponse (c.sampleRate, levelPercent, c.tone);
                const auto level = levelPercent * 0.01;
                // dtft takes frequency as a fraction of the sample rate.
                const auto at = [&] (double hz) { return dtft (h.data(), (int) h.size(), hz / c.sampleRate); };

                // x + level HP(x): HP is (1 + j) / 2 at its corner, 0 at DC and 1 at Nyquist.
                EXPECT_NEAR (std::abs (at (c.cornerHz) - std::complex<double> (1.0 + level / 2.0, level / 2.0)), 0.0,
                             1.0e-9);
                EXPECT_NEAR (std::abs (at (0.0)), 1.0, 1.0e-9);
                // At Nyquist the high-pass passes fully, so the gain is 1 + level: 1.5 at 50 %.
                EXPECT_NEAR (std::abs (at (c.sampleRate / 2.0)), 1.0 + level, 1.0e-9);
            }
    }

    TEST (AirStage, LevelRampsLinearlyOver20msOnBothChannels)
    {
        // A Nyquist-rate input through the 12 kHz band at 48 kHz: there the high-pass is exact from the
        // second sample on, so out / in - 1 is the level itself.
        constexpr int ramp = 960; // floor (0.02 fs)
        // Alternating ±1 on channel 0 and ∓0.5 on channel 1, so channel 1 is always -0.5 times
        // channel 0.
        auto work =
            makeWork (2 * ramp, [] (int c, int k) { return (k % 2 == 0 ? 1.0 : -1.0) * (c == 0 ? 1.0 : -0.5); });
        const auto input = work;

        AirStage stage;
        // Prepared at 0 %, so the call at 100 % ramps the level up from zero.
        stage.prepare (48000.0, 0.0f);
        stage.process (work.getArrayOfWritePointers(), 2, 2 * ramp, 100.0f, 0);

        for (int k = 1; k < 2 * ramp; ++k)
        {
            const auto levelNow = work.getSample (0, k) / input.getSample (0, k) - 1.0;
            // Sample k carries the level after k + 1 ramp steps: k = 479 gives 0.5. The level
            // reaches 1 at k = 959 and holds there for the second half.
            ASSERT_NEAR (levelNow, std::min (1.0, (k + 1.0) / ramp), 1.0e-5) << "sample " << k;
            // Exact proportion: both channels get the same level on each sample.
            ASSERT_DOUBLE_EQ (work.getSample (1, k), -0.5 * work.getSample (0, k)) << "sample " << k;
        }
    }

    TEST (AirStage, SettledLevelsBelowOneHundredthOfAPercentLeaveTheSignalUntouched)
    {
        struct Case
        {
            float from, to;
            bool touches;
        };
        // Settled levels of 0.005 % and 0 % must not touch the signal, and neither may 0 % reached
        // by ramping down from 100 %. A settled 0.02 % must change it.
        const Case cases[] = {
            { 0.005f, 0.005f, false },
            { 0.0f, 0.0f, false },
            { 100.0f, 0.0f, false }, // after the ramp down
            { 0.02f, 0.02f, true },
        };
        constexpr int block = 1024; // longer than the 20 ms ramp at 48 kHz

        for (const auto& c : cases)
        {
            // A sine advancing 2.1 radians per sample, offset by one radian on the second channel,
            // so almost no sample is zero.
            auto work = makeWork (2 * block, [] (int ch, int k) { return std::sin (2.1 * k + ch); });
            const auto input = work;

            AirStage stage;
            stage.prepare (48000.0, c.from);
            // Two blocks: only the second is compared, once the 960-sample ramp has finished
            // inside the first.
            for (int start : { 0, block })
            {
                double* channels[] = { work.getWritePointer (0) + start, work.getWritePointer (1) + start };
                stage.process (channels, 2, block, c.to, 2);
            }

            bool touched = false;
            for (int ch = 0; ch < 2; ++ch)
                for (int k = block; k < 2 * block; ++k)
                    touched = touched || work.getSample (ch, k) != input.getSample (ch, k);
            EXPECT_EQ (touched, c.touches) << c.from << " % to " << c.to << " %";
        }
    }

} // namespace
} // namespace corvo
