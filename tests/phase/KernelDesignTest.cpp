// The kernel designer, the target responses and the parameter hash, without the processor.

#include "phase/KernelDesign.h"
#include "design/AnalogueResponse.h"
#include "design/SlopedAnalogueResponse.h"
#include "phase/PhaseEngines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
using namespace corvo::phase;

FirSettings withBell (double rate, float freq, float gain, float q)
{
    FirSettings s;
    s.sampleRate = rate;
    s.bands[0] = { 1.0f, 0.0f, 0.0f, freq, gain, q, 0.0f };
    return s;
}

std::complex<double> kernelSpectrum (const std::vector<float>& taps, double f, double rate)
{
    const auto w = 6.283185307179586 * f / rate;
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < taps.size(); ++n)
        sum += (double) taps[n] * std::polar (1.0, -w * (double) n);
    return sum;
}

TEST (FirParameterHash, RoundsFrequencyToOneSixtyFourthAndQToOneFourThousandNinetySixth)
{
    auto a = withBell (48000.0, 1000.0f, 3.0f, 1.0f);
    auto b = a;
    b.bands[0].freq = 1000.005f; // the same multiple of 1/64 Hz
    EXPECT_EQ (firParameterHash (a), firParameterHash (b));

    // A change of q far below 1/64 still redesigns: at q near 0.3 it moves a bell by about a decibel.
    b = a;
    b.bands[0].q = 1.001f;
    EXPECT_NE (firParameterHash (a), firParameterHash (b));

    // Off bands hash as a single 0 whatever their other values; colours and dynamics never enter.
    b = a;
    b.bands[3].freq = 123.0f;
    EXPECT_EQ (firParameterHash (a), firParameterHash (b));
    b.bands[3].on = 1.0f;
    EXPECT_NE (firParameterHash (a), firParameterHash (b));

    b = a;
    b.sampleRate = 96000.0;
    EXPECT_NE (firParameterHash (a), firParameterHash (b));
}

TEST (KernelShape, LengthsDelaysAndDesignSizesFollowTheRateMultiplier)
{
    EXPECT_EQ (kernelShape (1, 1).length, 1536);
    EXPECT_EQ (kernelShape (1, 4).delay, 1280);
    EXPECT_EQ (kernelShape (2, 2).length, 65535);
    EXPECT_EQ (kernelShape (2, 2).delay, 32767);
    EXPECT_EQ (kernelShape (2, 2).designSize, 65536);
    EXPECT_EQ (kernelShape (3, 4).length, 260095);
    EXPECT_EQ (kernelShape (3, 4).designSize, 524288);
}

TEST (BesselI0, MatchesKnownValues)
{
    EXPECT_DOUBLE_EQ (besselI0 (0.0), 1.0);
    EXPECT_NEAR (besselI0 (1.0), 1.2660658777520082, 1e-14);
    EXPECT_NEAR (besselI0 (2.0), 2.2795853023360673, 1e-14);
}

TEST (KernelDesigner, FlatLinearPhaseKernelIsACentredUnitImpulse)
{
    KernelDesigner designer;
    KernelDesignResult result;
    FirSettings flat;
    flat.sampleRate = 48000.0;
    ASSERT_TRUE (designer.design (flat, 2, 1, result, nullptr));
    EXPECT_TRUE (result.isFlat);
    const auto& taps = result.taps[0];
    ASSERT_EQ (taps.size(), 32767u);
    EXPECT_NEAR (taps[16383], 1.0f, 1e-6f);
    double rest = 0.0;
    for (size_t n = 0; n < taps.size(); ++n)
        if (n != 16383)
            rest = std::max (rest, (double) std::abs (taps[n]));
    EXPECT_LT (rest, 1e-6);
}

TEST (KernelDesigner, LinearPhaseKernelIsSymmetricAndFollowsTheAnalogueProduct)
{
    auto s = withBell (48000.0, 1000.0f, 6.0f, 1.0f);
    s.bands[1] = { 1.0f, 2.0f, 0.0f, 8000.0f, -4.0f, 0.7f, 1.0f }; // high shelf, 24 dB/oct
    KernelDesigner designer;
    KernelDesignResult result;
    ASSERT_TRUE (designer.design (s, 2, 1, result, nullptr));
    EXPECT_FALSE (result.isFlat);

    const auto& taps = result.taps[0];
    const auto centre = 16383;
    for (int k = 1; k < centre; k += 97)
        ASSERT_NEAR (taps[(size_t) (centre - k)], taps[(size_t) (centre + k)], 1e-7f) << k;

    for (const double f : { 50.0, 300.0, 1000.0, 2500.0, 8000.0, 15000.0 })
    {
        const auto target = corvo::design::slopedAnalogueResponse (0, 1000.0, 6.0, 1.0, 0, f) *
                            corvo::design::slopedAnalogueResponse (2, 8000.0, -4.0, 0.7, 1, f);
        const auto measured = kernelSpectrum (taps, f, 48000.0);
        EXPECT_NEAR (20.0 * std::log10 (std::abs (measured)), 20.0 * std::log10 (std::abs (target)), 0.02) << f;
    }
}

TEST (TargetResponse, CutBoostSplitsBoostsByTheirWidthInSpectralBins)
{
    // A +6 dB bell at q 8 lives in the kernel, with the sharper Kaiser window.
    const TargetResponse narrow (withBell (48000.0, 1000.0f, 6.0f, 8.0f), 48000.0 / 131072, 48000.0 / 4096);
    EXPECT_DOUBLE_EQ (narrow.firShare (0), 1.0);
    EXPECT_DOUBLE_EQ (narrow.kaiserBeta(), 1.0);

    // A broad +6 dB bell at 5 kHz lives in the spectral gains; the kernel keeps beta 2.
    const TargetResponse broad (withBell (48000.0, 5000.0f, 6.0f, 0.7f), 48000.0 / 131072, 48000.0 / 4096);
    EXPECT_DOUBLE_EQ (broad.firShare (0), 0.0);
    EXPECT_DOUBLE_EQ (broad.kaiserBeta(), 2.0);
    EXPECT_NEAR (std::abs (broad.evaluate (5000.0, DesignMode::cutPart, 0)), 1.0, 1e-12);
    EXPECT_NEAR (20.0 * std::log10 (std::abs (broad.evaluate (5000.0, DesignMode::boostPart, 0))), 6.0, 0.05);

    // The share is measured in the spectral engine's bins, so it does not depend on the rate.
    for (const double rate : { 48000.0, 96000.0, 192000.0 })
    {
        const auto d = rate > 100000.0 ? 4 : rate > 50000.0 ? 2 : 1;
        const TargetResponse bell (withBell (rate, 200.0f, 6.0f, 2.0f), rate / (131072.0 * d), rate / (4096.0 * d));
        EXPECT_NEAR (bell.firShare (0), 0.137, 0.002) << rate;
    }
}

TEST (TargetResponse, MidAndSideBandsActOnTheirChannelOnly)
{
    auto s = withBell (48000.0, 1000.0f, 6.0f, 1.0f);
    s.bands[0].chan = 2.0f; // side
    const TargetResponse target (s, 48000.0 / 32768, 48000.0 / 4096);
    EXPECT_TRUE (target.channelsDiffer());
    EXPECT_NEAR (std::abs (target.evaluate (1000.0, DesignMode::linear, 0)), 1.0, 1e-12);
    EXPECT_NEAR (20.0 * std::log10 (std::abs (target.evaluate (1000.0, DesignMode::linear, 1))), 6.0, 1e-9);
}

TEST (PhaseEngines, RefusesToDesignBeforePrepareCompletesOrWhenStopped)
{
    PhaseEngines engines;
    const auto settings = withBell (48000.0, 1000.0f, 3.0f, 1.0f);
    EXPECT_FALSE (engines.designKernel (2, settings, nullptr, nullptr)); // no engines yet

    engines.prepare (1);
    EXPECT_FALSE (engines.designKernel (2, settings, nullptr, nullptr)); // prepare not completed
    engines.markPrepared();

    // A stop request ends the design and publishes nothing.
    EXPECT_FALSE (engines.designKernel (2, settings, nullptr, [] { return true; }));
    // A design whose request or setting moved meanwhile is discarded at publish time.
    EXPECT_FALSE (engines.designKernel (
        2, settings, [] { return false; }, nullptr));
    EXPECT_EQ (engines.publishedGeneration (corvo::PhaseMode::linearPhase), 0);
    EXPECT_FALSE (engines.kernelsPublished());

    ASSERT_TRUE (engines.designKernel (2, settings, nullptr, nullptr));
    EXPECT_EQ (engines.publishedGeneration (corvo::PhaseMode::linearPhase), 1);
    EXPECT_EQ (engines.publishedMetadata (corvo::PhaseMode::linearPhase).readyThreshold, 33);
    EXPECT_EQ (engines.publishedMetadata (corvo::PhaseMode::linearPhase).partitions, 64);

    // The audio thread has not taken it over yet: no second design may overwrite its bank.
    EXPECT_FALSE (engines.designKernel (2, settings, nullptr, nullptr));

    engines.reset();
    ASSERT_TRUE (engines.designKernel (3, settings, nullptr, nullptr));
    const auto& cutBoost = engines.publishedMetadata (corvo::PhaseMode::cutBoost);
    EXPECT_EQ (cutBoost.readyThreshold, 73);
    EXPECT_EQ (cutBoost.partitions, 127);
    EXPECT_EQ (cutBoost.gainGeneration, engines.spectralStage().gainGeneration());
    EXPECT_TRUE (engines.gainsPublished());
}

} // namespace
