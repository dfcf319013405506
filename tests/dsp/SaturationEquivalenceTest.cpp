// The saturation stage against a plain model of its per-sample maths: the formulas written out one
// channel and one sample at a time with std::tanh and std::pow, as the header comments state them. The
// stage runs both channels together with its own exp and log; the two must agree to far below float
// precision, whatever the block sizes.

#include "SaturationFixture.h"

#include "dsp/BoostDifference.h"
#include "dsp/SaturationOversampling.h"
#include "dsp/SaturationShaper.h"
#include "dsp/SilkChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace corvo
{
namespace
{
    using testing::KasType::bell;
    using testing::KasType::highShelf;
    using testing::KasType::lowShelf;

    /** One band of the model: what it is set to and its per-channel memories. */
    struct ModelBand
    {
        // index is the fixture's band slot and type the KasType code sent to the stage. family is
        // the BoostFamily that band() derives from type for the model's own filter design.
        int index, type, family;
        float frequencyHz, gainDb;
        int colour;

        // Per-channel filter and Silk memories, so left and right run independently. Model's
        // constructor designs the filters at the processing rate.
        std::array<design::BiquadSection, 2> filter {};
        std::array<SilkState, 2> silk {};
        // Weight of this band in the sum. It starts at 1 for a band above 0.005 dB and eases
        // towards 0 once the band is switched off.
        double fade = 0.0;
    };

    /** Silk, straight from its description: envelope, 4:1 compressor, soft limiter as powers, lowpass,
        DC blocker. */
    double silkSample (SilkState& s, double y, const SilkCoefficients& c)
    {
        const auto level = std::abs (y);
        // One-pole envelope follower: it uses the attack coefficient while the level is above the
        // envelope and the release coefficient otherwise.
        s.envelope += (level - s.envelope) * (level > s.envelope ? c.attack : c.release);

        auto gain = c.inputGain;
        // Above the threshold the gain drops by (threshold / envelope) raised to ratioExponent. At
        // or below the threshold it stays at the input gain.
        if (s.envelope > SilkCurve::threshold)
            gain *= std::pow (SilkCurve::threshold / s.envelope, SilkCurve::ratioExponent);

        const auto v = gain * c.scale * y;
        // Soft limiter: v / (1 + (|v| / ceiling)^kneeExponent)^kneeRoot, divided by scale again. A
        // zero v gives exactly zero.
        const auto limited =
            v == 0.0 ? 0.0
                     : v /
                           std::pow (1.0 + std::pow (std::abs (v) / SilkCurve::ceiling, SilkCurve::kneeExponent),
                                     SilkCurve::kneeRoot) /
                           c.scale;

        // Transposed direct form II biquad on the limited signal, with states s1 and s2.
        const auto lowpassed = c.b0 * limited + s.s1;
        s.s1 = c.b1 * limited - c.a1 * lowpassed + s.s2;
        s.s2 = c.b2 * limited - c.a2 * lowpassed;
        // DC blocker: the first difference of the lowpass output times dcGain, plus dcPole times
        // the previous output.
        const auto out = (lowpassed - s.previousLowpass) * c.dcGain + c.dcPole * s.previousOutput;
        s.previousLowpass = lowpassed;
        s.previousOutput = out;
        return out;
    }

    double cleanSample (double y, const SatModeParams& mode)
    {
        // tanh (k y) / k has slope 1 at zero, so the small-signal gain is the trim factor alone.
        // With a trim of 0 that is 10^(6.49 / 20), about 2.111.
        const auto k = 2.969 * mode.drive;
        return std::tanh (k * y) / k * std::pow (10.0, (6.49 + mode.cleanTrimDb) / 20.0);
    }

    double glowSample (double y, const SatModeParams& mode)
    {
        const auto bias = 0.046 * mode.glowBiasFactor;
        const auto offset = std::tanh (2.972 * bias);
        // Subtracting offset maps 0 to 0. Dividing by tanh's slope at the bias, (1 - offset²) ·
        // 2.972 · drive, makes the slope at zero 1 before the trim.
        return (std::tanh (2.972 * (mode.drive * y + bias)) - offset) / ((1.0 - offset * offset) * 2.972 * mode.drive) *
               std::pow (10.0, (6.34 + mode.glowTrimDb) / 20.0);
    }

    struct Case
    {
        const char* what;
        std::vector<ModelBand> bands;
        int depth = 0;
        // With de-emphasis each band adds only what its shaper changes, u - y, rather than its
        // whole output.
        bool residueOnly = false;
        // 0 runs at the host rate, 1 at 4x oversampling and 2 at 8x.
        int quality = 0;
        // With 1 channel only the left is processed and compared, and the right output keeps its
        // input.
        int channels = 2;
        float mixPercent = 50.0f;
        /** Host block sizes, used in turn; a size above the prepared maximum (256) is split by the stage. */
        std::vector<int> blockSizes { 256 };
        /** Host sample from which every band is switched off (fading out), or -1. */
        int switchOffAt = -1;
        /** Host sample that is NaN on the left channel, or -1. */
        int nanAt = -1;
    };

    // The stage and the model's oversampler are both prepared for this many host samples per
    // block.
    constexpr int maximumBlock = 256;
    constexpr double hostRate = 48000.0;

    /** Left and right: different mixtures, loud enough to drive every character hard and to move Silk's
        compressor in and out. */
    double inputSample (int channel, int k)
    {
        // A 3 Hz swell between 0.1 and 1.1 over two tones per channel.
        const auto t = k / hostRate;
        const auto swell = 0.6 + 0.5 * std::sin (2.0 * M_PI * 3.0 * t);
        return channel == 0
                   ? swell * (0.7 * std::sin (2.0 * M_PI * 220.0 * t) + 0.2 * std::sin (2.0 * M_PI * 3100.0 * t))
                   : swell * (0.4 * std::sin (2.0 * M_PI * 95.0 * t + 1.0) + 0.35 * std::sin (2.0 * M_PI * 1700.0 * t));
    }

    /** The model's processing of one stretch at rate `rate`, in place; `hostStart` is the host index of
        its first frame and `factor` frames make one host sample. */
    struct Model
    {
        // Holds a copy of the case, so run can advance the bands' filter states and fades.
        Case setup;
        double rate;
        // Weight of the whole saturation layer in the mix. It eases with the same time constant as
        // the band fades.
        double active = 0.0;
        // Per-channel memory of the highpass that run applies to the summed bands.
        std::array<double, 2> previousSum {}, previousOutput {};

        Model (const Case& s, double processingRate) : setup (s), rate (processingRate)
        {
            // Bands set before prepare are heard from the first sample: their fades, and the
            // layer's weight, start at 1.
            for (auto& b : setup.bands)
            {
                // Each filter is designed with q 1, the fixture's default, at the processing rate.
                // At 8x on a 48 kHz host that rate is 384 kHz.
                for (auto& f : b.filter)
                    f = designBoostDifference (b.family, b.frequencyHz, b.gainDb, 1.0, rate);
                // A band at 0 dB starts silent, and the layer starts at the largest band fade.
                b.fade = b.gainDb > 0.005f ? 1.0 : 0.0;
                active = std::max (active, b.fade);
            }
        }

        void run (float* const* channels, int frames, int hostStart, int factor)
        {
            const auto& mode = satModeParams (setup.depth);
            const auto silk = SilkCoefficients::make (rate, mode);
            // keep is the per-sample decay of a 5 ms one-pole. At 48 kHz it is exp(-1/240), so
            // after 240 samples about 37 % of the distance to the target remains.
            const auto keep = std::exp (-1.0 / (rate * 0.005));
            // Pole of a first-order highpass at 15 Hz on the band sum.
            const auto r = std::exp (-2.0 * M_PI * 15.0 / rate);
            const auto n = setup.mixPercent / 100.0;
            // Each side reaches full level at 50 %. Mix 50 gives wet 1 and dry 1, mix 100 gives
            // wet 1 and dry 0, and mix 25 gives wet 0.5 and dry 1.
            const auto wet = std::min (2.0 * n, 1.0), dry = std::min (2.0 * (1.0 - n), 1.0);
            for (int k = 0; k < frames; ++k)
            {
                // k / factor maps an oversampled frame back to its host sample, so the switch-off
                // lands on the same host sample at every rate.
                const auto on = setup.switchOffAt < 0 || hostStart + k / factor < setup.switchOffAt;
                const auto target = on ? 1.0 : 0.0;

                std::array<double, 2> sum {};
                for (auto& b : setup.bands)
                {
                    for (int c = 0; c < setup.channels; ++c)
                    {
                        const auto x = (double) channels[c][k];
                        auto& f = b.filter[(size_t) c];
                        auto y = f.b0 * x + f.s1;
                        // A non-finite filter output, as from a NaN input, resets both states and
                        // passes zero on, so the filter starts again from rest at the next sample.
                        if (std::isfinite (y))
                        {
                            f.s1 = f.b1 * x - f.a1 * y + f.s2;
                            f.s2 = f.b2 * x - f.a2 * y;
                        }
                        else
                        {
                            y = f.s1 = f.s2 = 0.0;
                        }

                        double u;
                        // Clean, Glow and Silk use the formulas above. Every other colour goes
                        // through the table shape for its depth.
                        if (b.colour == SatColour::clean)
                            u = cleanSample (y, mode);
                        else if (b.colour == SatColour::glow)
                            u = glowSample (y, mode);
                        else if (b.colour == SatColour::silk)
                            u = silkSample (b.silk[(size_t) c], y, silk);
                        else
                            u = TableShape { shaperTablesFor (b.colour, setup.depth) }(y);
                        sum[(size_t) c] += b.fade * (setup.residueOnly ? u - y : u);
                    }

                    // The fade eases to its target by keep each sample. When fading out it snaps
                    // to exactly 0 below 0.001, so a switched-off band ends fully silent.
                    b.fade = target + (b.fade - target) * keep;
                    if (target == 0.0 && b.fade < 0.001)
                        b.fade = 0.0;
                }

                // The same easing and snap as the fades, written as a step toward the target.
                active += (target - active) * (1.0 - keep);
                if (target == 0.0 && active < 0.001)
                    active = 0.0;

                for (int c = 0; c < setup.channels; ++c)
                {
                    // First-order highpass on the band sum: h = sum - previous sum + r · previous
                    // h.
                    const auto h = sum[(size_t) c] - previousSum[(size_t) c] + r * previousOutput[(size_t) c];
                    previousSum[(size_t) c] = sum[(size_t) c];
                    previousOutput[(size_t) c] = h;
                    // active crossfades from the plain input at 0 to wet · h + dry · x at 1.
                    const auto out = active * wet * h + (active * dry + 1.0 - active) * (double) channels[c][k];
                    // A non-finite result, for example from a NaN input sample, is written as 0.
                    channels[c][k] = std::isfinite (out) ? (float) out : 0.0f;
                }
            }
        }
    };

    /** The model over the whole input, through its own oversampler like the stage's. */
    testing::StereoSignal runModel (const Case& setup, const testing::StereoSignal& input)
    {
        const auto length = (int) input[0].size();
        // Quality 0, 1 and 2 give 0, 2 and 3 stages, so a factor of 1, 4 or 8.
        const auto stages = setup.quality == 0 ? 0 : setup.quality == 1 ? 2 : 3;
        const auto factor = 1 << stages;
        Model model (setup, hostRate * factor);

        auto out = input;
        // The model gets its own chain from the same makeChain the oversampling header offers,
        // prepared for maximumBlock host samples.
        auto chain = stages > 0 ? SaturationOversampling::makeChain (stages) : nullptr;
        if (chain != nullptr)
            chain->initProcessing ((size_t) maximumBlock);

        // The model always walks in 256-sample pieces, whatever the case's block sizes. Matching
        // outputs therefore show that the stage's result does not depend on how the host splits
        // blocks.
        for (int start = 0; start < length; start += maximumBlock)
        {
            const auto n = std::min (maximumBlock, length - start);
            float* host[2] = { out[0].data() + start, out[1].data() + start };
            if (chain == nullptr)
            {
                model.run (host, n, start, 1);
                continue;
            }
            juce::dsp::AudioBlock<float> block (host, (size_t) setup.channels, (size_t) n);
            auto up = chain->processSamplesUp (block);
            // For mono both pointers name channel 0, and run touches only setup.channels of them.
            float* upChannels[2] = { up.getChannelPointer (0), up.getChannelPointer (setup.channels > 1 ? 1 : 0) };
            // Runs n · factor frames at the raised rate, and the chain then brings them back down
            // into out.
            model.run (upChannels, n * factor, start, factor);
            chain->processSamplesDown (block);
        }
        return out;
    }

    class SaturationEquivalence : public testing::SaturationFixture
    {
    public:
        testing::StereoSignal runStage (const Case& setup, const testing::StereoSignal& input)
        {
            // Cleared first because one fixture runs many cases, and no band of an earlier case
            // may stay set.
            params = {};
            for (const auto& b : setup.bands)
                setBand (b.index, b.type, b.frequencyHz, b.gainDb, b.colour);
            setGlobals (setup.mixPercent, setup.depth, setup.residueOnly, setup.quality);
            fs = hostRate;
            blockSize = maximumBlock;
            prepare();

            const auto length = (int) input[0].size();
            auto out = input;
            // 1024 frames hold the largest block size used, 513. That size exceeds maximumBlock,
            // so the stage splits it.
            juce::AudioBuffer<float> buffer (2, 1024);
            bool switchedOff = false;

            // Block sizes are taken in turn and repeat, and the last block is cut to what is left.
            for (int start = 0, i = 0; start < length; ++i)
            {
                const auto n = std::min (setup.blockSizes[(size_t) i % setup.blockSizes.size()], length - start);
                // Bands are switched off at the first block start at or after switchOffAt. The
                // test moves switchOffAt onto that boundary so the model switches at the same host
                // sample.
                if (setup.switchOffAt >= 0 && start >= setup.switchOffAt && ! switchedOff)
                {
                    for (const auto& b : setup.bands)
                        setKas (b.index, "on", 0.0f);
                    switchedOff = true;
                }
                // Both channels are filled even for mono, but only the processed ones are copied
                // back.
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, input[(size_t) c].data() + start, n);
                stage->process (buffer, setup.channels, n, setup.quality, params.pointers());
                for (int c = 0; c < setup.channels; ++c)
                    std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n,
                               out[(size_t) c].begin() + start);
                start += n;
            }
            return out;
        }
    };

    ModelBand band (int index, int type, float frequencyHz, float gainDb, int colour)
    {
        // Any type other than bell or lowShelf is designed as a high shelf.
        const auto family = type == bell       ? BoostFamily::bell
                            : type == lowShelf ? BoostFamily::lowShelf
                                               : BoostFamily::highShelf;
        // Filter states, Silk states and fade take their defaults until Model sets filters and
        // fades.
        return { index, type, family, frequencyHz, gainDb, colour };
    }

    void expectSame (const Case& setup, int length, SaturationEquivalence& fixture)
    {
        SCOPED_TRACE (setup.what);
        testing::StereoSignal input;
        // The NaN, if any, replaces one left-channel sample, and the right channel stays finite.
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < length; ++k)
                input[(size_t) c].push_back (k == setup.nanAt && c == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                                        : (float) inputSample (c, k));

        const auto stageOut = fixture.runStage (setup, input);
        const auto modelOut = runModel (setup, input);

        for (int c = 0; c < setup.channels; ++c)
        {
            double worst = 0.0, peak = 0.0;
            int worstAt = 0, differing = 0;
            for (int k = 0; k < length; ++k)
            {
                const auto expected = (double) modelOut[(size_t) c][(size_t) k];
                const auto error = std::abs ((double) stageOut[(size_t) c][(size_t) k] - expected);
                peak = std::max (peak, std::abs (expected));
                differing += error != 0.0 ? 1 : 0;
                // Written as a negation so that a NaN error is also recorded as the worst.
                if (! (error <= worst))
                    worst = error, worstAt = k;
            }

            // The two agree to about 1e-14, far below float precision: the float outputs are the same but
            // where a sample sits right at a rounding boundary, and then one step apart (at 8x about one
            // sample in 700 of a signal saturated from its first sample). A mistake as small as 1e-6 of a
            // constant shows as a stream of differing samples.
            const auto floatStep = std::ldexp (1.0, std::ilogb (peak) - 23);
            // The error must stay within one float step at the output's peak level. For a peak of
            // 1.5, ilogb gives 0 and the step is 2^-23, about 1.2e-7.
            EXPECT_LE (worst, floatStep) << "channel " << c << ", sample " << worstAt;
            // At most one sample in 400 may differ at all: 15 of 6000, or 20 of 8000.
            EXPECT_LE (differing, length / 400) << "channel " << c;
            // Near-silent outputs would make the bounds above meaningless, so the peak must exceed
            // 0.1.
            EXPECT_GT (peak, 0.1) << "channel " << c;
        }
    }

    TEST_F (SaturationEquivalence, EveryCharacterAtEveryDepthWithAndWithoutDeEmphasis)
    {
        // Labels in colour index order, used only in the trace message.
        const char* names[] = { "Clean", "Warm", "Glow", "Silk", "Grit", "Edge" };
        for (int colour = 0; colour < SatColour::count; ++colour)
            for (int depth = 0; depth < satDepthCount; ++depth)
                for (const bool residueOnly : { false, true })
                {
                    Case setup;
                    const auto what = ::testing::Message()
                                      << names[colour] << " depth " << depth << (residueOnly ? " de-emphasised" : "");
                    // setup.what only points into text, so text has to live until expectSame has
                    // returned.
                    const auto text = what.GetString();
                    setup.what = text.c_str();
                    // One bell at 700 Hz, +12 dB, in slot 4.
                    setup.bands = { band (4, bell, 700.0f, 12.0f, colour) };
                    setup.depth = depth;
                    setup.residueOnly = residueOnly;
                    // Odd block sizes, including one the stage splits.
                    setup.blockSizes = { 256, 37, 300, 1, 129 };
                    expectSame (setup, 6000, *this);
                }
    }

    TEST_F (SaturationEquivalence, BlockSplitsMonoOversamplingSeveralBandsFadesAndNaN)
    {
        const auto silkAndGlow = std::vector<ModelBand> { band (0, lowShelf, 150.0f, 9.0f, SatColour::silk),
                                                          band (6, bell, 1200.0f, 12.0f, SatColour::glow),
                                                          band (23, highShelf, 5000.0f, 6.0f, SatColour::edge) };
        std::vector<Case> cases;
        // Each case starts from the three bands at depth 2 and then applies its own change.
        const auto add = [&cases, &silkAndGlow] (const char* what, auto&& change)
        {
            Case s;
            s.what = what;
            s.bands = silkAndGlow;
            s.depth = 2;
            change (s);
            cases.push_back (s);
        };
        add ("whole blocks", [] (Case&) {});
        add ("single samples", [] (Case& s) { s.blockSizes = { 1 }; });
        add ("odd sizes, some split", [] (Case& s) { s.blockSizes = { 7, 255, 513, 3, 64 }; });
        add ("mono", [] (Case& s) { s.channels = 1; });
        add ("mono, odd sizes", [] (Case& s) { s.channels = 1, s.blockSizes = { 5, 300, 17 }; });
        add ("100 % wet, de-emphasised", [] (Case& s) { s.mixPercent = 100.0f, s.residueOnly = true; });
        add ("4x", [] (Case& s) { s.quality = 1, s.blockSizes = { 100, 256, 31 }; });
        add ("8x, mono", [] (Case& s) { s.quality = 2, s.channels = 1; });
        add ("8x, odd sizes", [] (Case& s) { s.quality = 2, s.blockSizes = { 1, 200, 77 }; });
        add ("bands fade out and the layer with them", [] (Case& s) { s.switchOffAt = 3000; });
        add ("fade out at 8x, in odd blocks",
             [] (Case& s) {
                 s.quality = 2, s.switchOffAt = 2000, s.blockSizes = { 100, 7 };
             });
        // A NaN in the left input at sample 2345.
        add ("a NaN input sample", [] (Case& s) { s.nanAt = 2345; });

        for (auto& s : cases)
        {
            // The model switches at the first block boundary at or after the requested sample.
            if (s.switchOffAt >= 0)
            {
                // Moves switchOffAt to the first block start at or after it. With blocks { 100, 7
                // } and 2000, 18 pairs reach 1926 and the next 100 give 2026. With { 256 } and
                // 3000 it becomes 3072.
                int start = 0;
                for (int i = 0; start < s.switchOffAt; ++i)
                    start += s.blockSizes[(size_t) i % s.blockSizes.size()];
                s.switchOffAt = start;
            }
            expectSame (s, 8000, *this);
        }
    }

} // namespace
} // namespace corvo
