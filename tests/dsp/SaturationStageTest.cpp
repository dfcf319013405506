/*
 * Tests the saturation stage through a fixture. Each case sets band and global parameters, calls
 * prepare, then feeds test signals through run, which advances the fixture's position and returns
 * one output vector per channel. Expected values come from the boost-difference section response
 * and a one-zero/one-pole DC blocker, both evaluated at the processing rate: the host rate times
 * 1, 4 or 8 by quality. Changes made with setKas after prepare land between run calls, so tests
 * interleave runs and changes to watch fades, smoothing and switching. Between blocks they read
 * stage state: busy flag, weight, band fade, smoothed gain and latency table.
 */
#include "SaturationFixture.h"

#include "dsp/BoostDifference.h"
#include "dsp/OutputStageTestSignals.h"
#include "dsp/SaturationShaper.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>

namespace corvo
{
namespace
{
    using testing::KasType::allpass;
    using testing::KasType::bandPass;
    using testing::KasType::bell;
    using testing::KasType::britHighpass;
    using testing::KasType::flatTilt;
    using testing::KasType::highCut;
    using testing::KasType::highShelf;
    using testing::KasType::lowCut;
    using testing::KasType::lowShelf;
    using testing::KasType::notch;
    using testing::KasType::sword;
    using testing::KasType::tilt;

    using SaturationStageTest = testing::SaturationFixture;

    // The DC blocker's 15 Hz corner in rad/s; divided by a rate it sets the pole radius, e.g.
    // exp(-94.25 / 48000) ≈ 0.99804 at 48 kHz.
    constexpr double dcBlockerRadians = 2.0 * M_PI * 15.0;

    /** Response of the boost difference of `family` at `hz`, designed and run at `rate`. */
    std::complex<double> boostDifference (int family, double f0, double gainDb, double q, double rate, double hz)
    {
        // Design and evaluation share `rate`, so oversampled cases are modelled at 4x or 8x; e.g.
        // 1000 Hz at 48 kHz is 0.1309 rad.
        return design::sectionResponse (designBoostDifference (family, f0, gainDb, q, rate), 2.0 * M_PI * hz / rate);
    }

    /** Response of the 15 Hz DC blocker on the bands' sum at `hz` and processing rate `rate`. */
    std::complex<double> dcBlocker (double rate, double hz)
    {
        // z^-1 on the unit circle at `hz`.
        const auto z1 = std::polar (1.0, -2.0 * M_PI * hz / rate);
        // H(z) = (1 - z^-1) / (1 - r z^-1): exactly zero at DC and close to 1 well above 15 Hz;
        // the sample recursion in the full-wet model uses the same r.
        return (1.0 - z1) / (1.0 - std::exp (-dcBlockerRadians / rate) * z1);
    }

    // Largest absolute difference between neighbouring samples in [from, to); `from` is raised to
    // 1 so x[k - 1] exists, and a range of fewer than two samples gives 0.
    double largestStep (const std::vector<float>& x, size_t from, size_t to)
    {
        double largest = 0.0;
        for (auto k = std::max<size_t> (from, 1); k < to; ++k)
            largest = std::max (largest, (double) std::abs (x[k] - x[k - 1]));
        return largest;
    }

    TEST_F (SaturationStageTest, SmallSignalsGainTheBoostDifferenceTimesTheTrimThroughTheMixLaw)
    {
        // One probe setup: residueOnly picks trim - 1 instead of trim, quality 0/1/2 maps to
        // 1x/4x/8x, and channels is 1 or 2.
        struct Case
        {
            const char* what;
            int type, family;
            float frequencyHz;
            double probeHz;
            int colour, depth;
            float mixPercent;
            bool residueOnly;
            int quality, channels;
        };
        const Case cases[] = {
            { "12 dB Clean Soft at 50 %", bell, 0, 1000.0f, 1000.0, SatColour::clean, 0, 50.0f, false, 0, 2 },
            { "de-emphasis adds (trim - 1) x band", bell, 0, 1000.0f, 1000.0, SatColour::clean, 0, 50.0f, true, 0, 2 },
            { "100 %: band part alone", bell, 0, 1000.0f, 1000.0, SatColour::clean, 0, 100.0f, false, 0, 2 },
            { "25 %: wet 0.5, dry 1", bell, 0, 1000.0f, 1000.0, SatColour::clean, 0, 25.0f, false, 0, 2 },
            { "75 %: wet 1, dry 0.5", bell, 0, 1000.0f, 1000.0, SatColour::clean, 0, 75.0f, false, 0, 2 },
            { "low shelf, Glow Mid", lowShelf, 1, 200.0f, 60.0, SatColour::glow, 1, 50.0f, false, 0, 2 },
            { "high shelf, Clean Deep, 4x", highShelf, 2, 4000.0f, 12000.0, SatColour::clean, 2, 50.0f, false, 1, 2 },
            { "Sword is a bell, 8x, mono", sword, 0, 1000.0f, 1500.0, SatColour::clean, 0, 50.0f, false, 2, 1 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // Reset so bands set by an earlier case don't carry over.
            params = {};
            setBand (0, c.type, c.frequencyHz, 12.0f, c.colour);
            setGlobals (c.mixPercent, c.depth, c.residueOnly, c.quality);
            prepare();

            // Kept tiny so each character acts as a plain gain (its trim) on the band part.
            constexpr double amplitude = 1.0e-4;
            // 0.5 s lets fades and the DC blocker settle; only the following 0.2 s is measured.
            const auto settle = samples (0.5), length = samples (0.2);
            const auto out = run (settle + length, testing::sine (c.probeHz, amplitude, fs), c.quality, c.channels);

            const auto& mode = satModeParams (c.depth);
            // Small-signal gain of the character: 6.49 dB plus the depth's clean trim for Clean,
            // 6.34 dB plus its glow trim otherwise.
            const auto trim = std::pow (
                10.0, (c.colour == SatColour::clean ? 6.49 + mode.cleanTrimDb : 6.34 + mode.glowTrimDb) / 20.0);
            const auto n = c.mixPercent / 100.0;
            // Mix law: 25 % gives wet 0.5, dry 1; 50 % gives 1 and 1; 75 % gives 1 and 0.5; 100 %
            // gives 1 and 0.
            const auto wet = std::min (2.0 * n, 1.0), dry = std::min (2.0 * (1.0 - n), 1.0);
            // Processing rate for the model; the band part is designed and DC-blocked there, not
            // at fs.
            const auto rate = fs * (c.quality == 0 ? 1 : c.quality == 1 ? 4 : 8);
            const auto band =
                boostDifference (c.family, c.frequencyHz, 12.0, 1.0, rate, c.probeHz) * dcBlocker (rate, c.probeHz);
            // Complex sum, so the band part's phase against the dry path counts; residue only uses
            // trim - 1 because for a small signal u - y = (trim - 1) y.
            const auto expected = std::abs (dry + wet * (c.residueOnly ? trim - 1.0 : trim) * band);

            for (int ch = 0; ch < c.channels; ++ch)
            {
                // Drop the settling samples.
                const std::vector<double> tail (out[(size_t) ch].begin() + settle, out[(size_t) ch].end());
                // Measured at the host rate (probe / fs) and divided by the amplitude to give a
                // gain.
                const auto measured = std::abs (testing::component (tail.data(), length, c.probeHz / fs)) / amplitude;
                // 0.2 % relative tolerance.
                EXPECT_NEAR (measured, expected, 2.0e-3 * expected) << "channel " << ch;
            }
        }

        // The figures the small-signal trims stand for.
        EXPECT_NEAR (std::abs (boostDifference (0, 1000.0, 12.0, 1.0, fs, 1000.0)), std::pow (10.0, 0.6) - 1.0, 1e-9);
    }

    // Bands with no boost family, an almost-zero gain or switched off must leave the output
    // bit-identical even at 100 % mix, with the stage idle.
    TEST_F (SaturationStageTest, BandsWithoutAFamilyOrGainOrSwitchedOffDoNothing)
    {
        struct Case
        {
            const char* what;
            int type;
            float gainDb;
            bool on;
        };
        const Case cases[] = {
            { "gain 0.004 dB", bell, 0.004f, true }, { "switched off", bell, 12.0f, false },
            { "Low Cut", lowCut, 12.0f, true },      { "High Cut", highCut, 12.0f, true },
            { "Notch", notch, 12.0f, true },         { "Tilt", tilt, 12.0f, true },
            { "Allpass", allpass, 12.0f, true },     { "Brit HP", britHighpass, 12.0f, true },
            { "Flat Tilt", flatTilt, 12.0f, true },  { "Band Pass", bandPass, 12.0f, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            params = {};
            // Band 3 with Grit; `on` comes last.
            setBand (3, c.type, 1000.0f, c.gainDb, SatColour::grit, 1.0f, c.on);
            setGlobals (100.0f);
            prepare();

            const auto input = testing::sine (1000.0, 0.5, fs);
            const auto out = run (samples (0.1), input);

            // Exact equality with the float-rounded input: at 100 % mix any processing at all
            // would have removed the dry path.
            for (int k = 0; k < (int) out[0].size(); ++k)
                ASSERT_EQ (out[0][(size_t) k], (float) input (0, k)) << "sample " << k;
            EXPECT_FALSE (stage->isBusy());
            EXPECT_EQ (stage->activeWeight(), 0.0);
        }
    }

    // At 0 % mix the bands run (busy, weight 1) but wet is 0 and dry 1, so the output tracks the
    // input.
    TEST_F (SaturationStageTest, MixZeroReturnsTheInputWhateverTheBandsDo)
    {
        setBand (0, bell, 1000.0f, 12.0f, SatColour::edge);
        setBand (1, lowShelf, 100.0f, 9.0f, SatColour::silk);
        // Mix 0 % at depth 2.
        setGlobals (0.0f, 2);
        prepare();

        const auto input = testing::sine (700.0, 0.8, fs);
        const auto out = run (samples (0.2), input);

        EXPECT_TRUE (stage->isBusy());
        EXPECT_NEAR (stage->activeWeight(), 1.0, 1.0e-6);
        // Checks channel 1 from 0.1 s on, after the fades.
        for (int k = samples (0.1); k < (int) out[0].size(); ++k)
            ASSERT_NEAR (out[1][(size_t) k], input (1, k), 1.0e-7) << "sample " << k;
    }

    /** A plain model of the settled stage at 100 %: each band's boost difference, its character, summed,
        DC-blocked; nothing of the input. */
    struct ReferenceBand
    {
        // band is the slot passed to setBand; family is the boost-difference design passed to
        // designBoostDifference.
        int band, type, family;
        float frequencyHz, gainDb;
        int colour;
    };

    TEST_F (SaturationStageTest, FullWetLeavesOnlyTheDcBlockedBandParts)
    {
        struct Case
        {
            const char* what;
            std::vector<ReferenceBand> bands;
            int depth;
            bool residueOnly;
        };
        const Case cases[] = {
            { "Clean Soft", { { 0, bell, 0, 300.0f, 12.0f, SatColour::clean } }, 0, false },
            { "Warm Mid", { { 2, lowShelf, 1, 250.0f, 9.0f, SatColour::warm } }, 1, false },
            { "Glow Deep", { { 5, highShelf, 2, 2000.0f, 6.0f, SatColour::glow } }, 2, false },
            { "Silk Soft", { { 0, bell, 0, 2500.0f, 12.0f, SatColour::silk } }, 0, false },
            { "Silk Deep", { { 0, bell, 0, 300.0f, 12.0f, SatColour::silk } }, 2, false },
            { "Grit Soft, residue only", { { 9, bell, 0, 2500.0f, 10.0f, SatColour::grit } }, 0, true },
            { "Edge Mid", { { 23, bell, 0, 300.0f, 12.0f, SatColour::edge } }, 1, false },
            { "Warm and Edge together",
              { { 1, bell, 0, 300.0f, 8.0f, SatColour::warm }, { 7, highShelf, 2, 2000.0f, 12.0f, SatColour::edge } },
              2,
              false },
        };

        // Different signals per channel: the channels must not share any state.
        const auto input = [this] (int c, int k)
        {
            const auto t = k / fs;
            return (c == 0 ? 0.4 : 0.25) * std::sin (2.0 * M_PI * 300.0 * t) +
                   (c == 0 ? 0.1 : 0.3) * std::sin (2.0 * M_PI * 2500.0 * t + c);
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            params = {};
            for (const auto& b : c.bands)
                setBand (b.band, b.type, b.frequencyHz, b.gainDb, b.colour);
            setGlobals (100.0f, c.depth, c.residueOnly);
            prepare();

            // 0.6 s, of which the last 0.2 s is compared.
            const auto total = samples (0.6);
            const auto out = run (total, input);

            const auto& mode = satModeParams (c.depth);
            // Built at fs: these cases run at quality 0.
            const auto silk = SilkCoefficients::make (fs, mode);
            // Same pole radius as the dcBlocker helper at fs.
            const auto r = std::exp (-dcBlockerRadians / fs);

            for (int ch = 0; ch < 2; ++ch)
            {
                // Filters and Silk states are rebuilt per channel, so each channel's model starts
                // from zero like the stage should.
                std::vector<design::BiquadSection> filters;
                std::vector<SilkState> silkStates (c.bands.size());
                for (const auto& b : c.bands)
                    filters.push_back (designBoostDifference (b.family, b.frequencyHz, b.gainDb, 1.0, fs));

                double previousSum = 0.0, previousOutput = 0.0, worst = 0.0;
                for (int k = 0; k < total; ++k)
                {
                    // Rounded through float, as the stage receives it.
                    const auto x = (double) (float) input (ch, k);
                    double sum = 0.0;
                    for (size_t i = 0; i < c.bands.size(); ++i)
                    {
                        auto& f = filters[i];
                        // Transposed direct form II: output from b0 and the first state, then both
                        // states updated from x and y.
                        const auto y = f.b0 * x + f.s1;
                        f.s1 = f.b1 * x - f.a1 * y + f.s2;
                        f.s2 = f.b2 * x - f.a2 * y;

                        const auto colour = c.bands[i].colour;
                        double u = 0.0;
                        // Clean and Glow are memoryless shapes, Silk keeps per-band state, and
                        // every other colour uses the shaper tables for its colour and depth.
                        if (colour == SatColour::clean)
                            u = CleanShape (mode) (y);
                        else if (colour == SatColour::glow)
                            u = GlowShape (mode) (y);
                        else if (colour == SatColour::silk)
                            u = silkStates[i].process (y, silk);
                        else
                            u = TableShape { shaperTablesFor (colour, c.depth) }(y);
                        // Residue only keeps what the shape adds on top of the band part.
                        sum += c.residueOnly ? u - y : u;
                    }

                    // h[n] = s[n] - s[n-1] + r h[n-1], the time-domain form of the dcBlocker
                    // helper.
                    const auto h = sum - previousSum + r * previousOutput;
                    previousSum = sum;
                    previousOutput = h;

                    // The fades and the DC blocker's memory of them have died away after 0.4 s.
                    if (k >= samples (0.4))
                        worst = std::max (worst, std::abs (h - (double) out[(size_t) ch][(size_t) k]));
                }
                // Absolute limit over 0.4 to 0.6 s.
                EXPECT_LT (worst, 2.0e-6) << "channel " << ch;
            }
        }
    }

    TEST_F (SaturationStageTest, SwitchingCharactersOrBandsWhileASinePlaysDoesNotClick)
    {
        struct Case
        {
            const char* what;
            int startColour;
            // Applied between two run calls, so it takes effect at the start of the next block.
            std::function<void()> change;
        };
        const Case cases[] = {
            { "Clean to Grit", SatColour::clean, [this] { setKas (0, "color", (float) SatColour::grit); } },
            { "Silk to Edge", SatColour::silk, [this] { setKas (0, "color", (float) SatColour::edge); } },
            { "bell to low shelf", SatColour::clean, [this] { setKas (0, "type", (float) lowShelf); } },
            { "bell to notch", SatColour::clean, [this] { setKas (0, "type", (float) notch); } },
            { "band off", SatColour::clean, [this] { setKas (0, "on", 0.0f); } },
            { "second band on", SatColour::clean, [this] { setBand (1, bell, 200.0f, 12.0f, SatColour::clean); } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            params = {};
            setBand (0, bell, 200.0f, 12.0f, c.startColour);
            // 50 % mix at depth 2 (Deep).
            setGlobals (50.0f, 2);
            prepare();

            // A low, quiet sine: its own sample-to-sample steps are small, and Deep's characters differ
            // widely there, so any hard switch would stand out.
            const auto input = testing::sine (200.0, 0.05, fs);
            // The change lands at a crest of the sine (0.3 s and a quarter period), where the band part is largest.
            const auto before = run (samples (0.3) + samples (0.00125), input);
            // Change between blocks: `during` is the first block to see it.
            c.change();
            const auto during = run (samples (0.1), input);
            const auto after = run (samples (0.1), input);

            // Reference step size from unchanged stretches: 0.2 s onward before the change, and
            // the whole block after the transition.
            const auto own = std::max (largestStep (before[0], (size_t) samples (0.2), before[0].size()),
                                       largestStep (after[0], 0, after[0].size()));

            // The step into the changed block counts too.
            auto across = during[0];
            // Prepend the last sample before the change so the step into `during` is measured.
            across.insert (across.begin(), before[0].back());
            // The transition may exceed the sine's own steps by at most 5 %.
            EXPECT_LT (largestStep (across, 0, across.size()), 1.05 * own);
        }
    }

    TEST_F (SaturationStageTest, ABandSwitchedOffFadesOutAndTheStageStopsBeingBusyAfterAbout35ms)
    {
        setBand (0, bell, 1000.0f, 12.0f, SatColour::warm);
        setGlobals (100.0f);
        // 48 samples per block, so the block count reads in milliseconds.
        blockSize = 48; // 1 ms
        prepare();

        const auto input = testing::sine (1000.0, 0.3, fs);
        run (samples (0.1), input);
        ASSERT_TRUE (stage->isBusy());
        ASSERT_NEAR (stage->bandFade (0), 1.0, 1.0e-6);

        setKas (0, "on", 0.0f);
        int blocks = 0;
        // Capped at 1000 blocks so a stage that never goes idle fails rather than loops.
        while (stage->isBusy() && blocks < 1000)
        {
            run (blockSize, input);
            ++blocks;
        }

        // 0.001 is reached after 5 ms x ln (1000) = 34.5 ms; both the band's fade and the global weight
        // then snap to 0, and the input passes unchanged.
        EXPECT_EQ (blocks, 35);
        EXPECT_EQ (stage->bandFade (0), 0.0);
        EXPECT_EQ (stage->activeWeight(), 0.0);

        // Host samples already fed, so the next output can be compared with the input at the same
        // time index.
        const auto start = position;
        const auto out = run (samples (0.01), input);
        // Exact: once idle, the input passes bit for bit.
        for (int k = 0; k < (int) out[0].size(); ++k)
            ASSERT_EQ (out[0][(size_t) k], (float) input (0, start + k));
    }

    TEST_F (SaturationStageTest, BandSmoothersStepByTheHostRateLengthAtEveryQuality)
    {
        const auto ramp = (int) std::floor (0.03 * fs); // 1440 host samples
        blockSize = 64;

        for (int quality = 0; quality < 3; ++quality)
        {
            SCOPED_TRACE (::testing::Message() << "quality " << quality);
            params = {};
            // Starts at 0 dB so setKas then asks for a 12 dB step.
            setBand (0, bell, 1000.0f, 0.0f, SatColour::clean);
            setGlobals (50.0f, 0, false, quality);
            prepare();

            setKas (0, "gain", 12.0f);
            for (int block = 1; block <= 25; ++block)
            {
                run (blockSize, testing::sine (1000.0, 0.1, fs), quality);
                // Linear ramp in host samples, e.g. block 10: 12 × 640 / 1440 ≈ 5.33 dB; it
                // reaches 12 at block 23 (1472 ≥ 1440), at every quality alike.
                EXPECT_NEAR (stage->smoothedGainDb (0), 12.0 * std::min (1.0, block * blockSize / (double) ramp), 1e-4);
            }
        }
    }

    TEST_F (SaturationStageTest, QualityChangesRunThroughChainsWhoseDelayIsTheLatencyTableAndRestartTheFades)
    {
        blockSize = 64;
        setBand (0, bell, 1000.0f, 12.0f, SatColour::clean);
        setGlobals (50.0f);
        prepare();

        const auto& latency = stage->latencyTable();
        // Delay in host samples for 1x, 4x and 8x.
        EXPECT_EQ (latency, (std::array<int, 3> { 0, 61, 65 }));

        const auto input = testing::sine (1000.0, 0.3, fs);
        // Settles at quality 0 until the band's fade is fully in.
        run (samples (0.1), input, 0);
        ASSERT_NEAR (stage->bandFade (0), 1.0, 1.0e-6);

        // The first block at 8x starts from cleared states: the fade restarts from 0 and moves once per
        // frame at 8 fs (twice as far were it stepped once per channel).
        run (blockSize, input, 2);
        // Per-step factor of a 5 ms one-pole fade at 8 fs; after 8 × 64 = 512 steps the fade is 1
        // - exp(-512 / 1920) ≈ 0.234.
        const auto keep = std::exp (-1.0 / (8.0 * fs * 0.005));
        EXPECT_NEAR (stage->bandFade (0), 1.0 - std::pow (keep, 8 * blockSize), 1e-12);

        // With no band active the signal still passes through the chain, delayed by its table entry.
        for (int quality = 1; quality < 3; ++quality)
        {
            SCOPED_TRACE (::testing::Message() << "quality " << quality);
            // Setting the band off again in each loop pass is harmless; 0.1 s exceeds the roughly
            // 35 ms fade, so the stage is idle before measuring.
            setKas (0, "on", 0.0f);
            run (samples (0.1), input, quality);
            ASSERT_FALSE (stage->isBusy());

            const auto start = position;
            const auto out = run (samples (0.05), input, quality);
            // Skips 100 samples and compares with the input delayed by the table entry; the 1e-3
            // tolerance leaves room for the rate-conversion filters.
            for (int k = 100; k < (int) out[0].size(); ++k)
                ASSERT_NEAR (out[0][(size_t) k], input (0, start + k - latency[(size_t) quality]), 1.0e-3)
                    << "sample " << k;
        }
    }

    TEST_F (SaturationStageTest, NonFiniteInputComesOutFiniteAndTheBandsCarryOn)
    {
        setBand (0, bell, 1000.0f, 12.0f, SatColour::silk);
        setBand (1, lowShelf, 150.0f, 12.0f, SatColour::edge);
        setGlobals (50.0f);

        for (int quality = 0; quality < 3; ++quality)
        {
            SCOPED_TRACE (::testing::Message() << "quality " << quality);
            // Re-prepared per quality so each run starts from fresh state.
            prepare();
            const auto clean = testing::sine (1000.0, 0.3, fs);
            // One sample at 0.05 s becomes NaN on channel 0 and +infinity on channel 1.
            const auto poisoned = [&] (int c, int k)
            {
                if (k == samples (0.05))
                    return c == 0 ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
                return clean (c, k);
            };

            const auto out = run (samples (0.2), poisoned, quality);
            // Every output sample on both channels must be finite.
            for (int c = 0; c < 2; ++c)
                for (const auto v : out[(size_t) c])
                    ASSERT_TRUE (std::isfinite (v));

            // Later blocks are processed normally: the saturated band parts are back.
            double peak = 0.0;
            for (int k = samples (0.15); k < samples (0.2); ++k)
                peak = std::max (peak, (double) std::abs (out[0][(size_t) k]));
            // The dry sine alone peaks at 0.3, so more than 0.5 needs the band parts back.
            EXPECT_GT (peak, 0.5);
        }
    }

} // namespace
} // namespace corvo
