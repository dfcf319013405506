// What the processor does to audio, measured at its host interface and compared with the designs of
// the filters it runs: routing of Stereo, Mid and Side bands, mono input, sample rates, smoothing.

#include "PipelineTestHost.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvo::testing;

namespace
{
const std::vector<double> probeFrequencies { 40.0,   100.0,  200.0,  500.0,  800.0,   1000.0,
                                             2000.0, 3000.0, 6000.0, 9000.0, 15000.0, 20000.0 };

/** Settles the processor, sends a unit impulse into the left channel and compares the spectrum of
    each output channel with the response the running designs give, at every probe frequency below
    0.45 fs. Returns the largest level of the designed response away from 0 dB, so callers can tell
    that something was actually shaped. */
double expectImpulseResponseFollowsDesigns (PipelineHost& host, double seconds, const juce::String& context)
{
    host.settle();
    EXPECT_FALSE (host.processor.getBandFilters().isSettling()) << context;

    auto input = silence (host.numChannels, (int) (seconds * host.sampleRate));
    input[0][0] = 1.0f;
    const auto output = host.process (input, 512);

    double largestShapeDb = 0.0;
    for (const auto f : probeFrequencies)
    {
        if (f > 0.45 * host.sampleRate)
            continue;

        const auto expected = designedResponseFromLeft (host.processor, f, host.numChannels);
        const auto left = spectrumAt (output[0], f, host.sampleRate);
        EXPECT_LT (std::abs (left - expected.left), 2.0e-5 * juce::jmax (1.0, std::abs (expected.left)))
            << context << ", left at " << f << " Hz: measured " << left << ", designed " << expected.left;

        if (host.numChannels == 2)
        {
            const auto right = spectrumAt (output[1], f, host.sampleRate);
            EXPECT_LT (std::abs (right - expected.right), 2.0e-5 * juce::jmax (1.0, std::abs (expected.left)))
                << context << ", right at " << f << " Hz: measured " << right << ", designed " << expected.right;
        }

        largestShapeDb = juce::jmax (largestShapeDb, std::abs (20.0 * std::log10 (std::abs (expected.left))));
    }

    return largestShapeDb;
}

struct RoutingCase
{
    const char* name;
    std::vector<BandSetting> bands;
    float tiltDb = 0.0f;
    bool passive = false;
};

const std::vector<RoutingCase> routingCases {
    { "Stereo",
      { { 1, BandType::bell, 1000.0f, 6.0f, 1.0f, Routing::stereo },
        { 2, BandType::lowCut, 120.0f, 0.0f, 0.7f, Routing::stereo, 1 },
        { 3, BandType::highShelf, 6000.0f, -4.0f, 0.7f, Routing::stereo } } },
    { "Mid",
      { { 1, BandType::bell, 800.0f, 8.0f, 0.7f, Routing::mid },
        { 2, BandType::highCut, 9000.0f, 0.0f, 0.7f, Routing::mid } } },
    { "Side",
      { { 1, BandType::bell, 3000.0f, -9.0f, 2.0f, Routing::side },
        { 2, BandType::lowShelf, 200.0f, 5.0f, 0.7f, Routing::side } } },
    { "MixedWithTiltAndPassive",
      { { 2, BandType::highShelf, 5000.0f, 4.0f, 0.7f, Routing::stereo },
        { 5, BandType::bell, 500.0f, -6.0f, 1.5f, Routing::side },
        { 9, BandType::bell, 2000.0f, 7.0f, 0.8f, Routing::mid },
        { 17, BandType::lowCut, 60.0f, 0.0f, 0.7f, Routing::mid, 2 } },
      3.0f,
      true },
};

class PipelineRouting : public ::testing::TestWithParam<std::tuple<RoutingCase, int>>
{
};

TEST_P (PipelineRouting, TheImpulseResponseIsTheDesignedResponseOfTheRunningSections)
{
    const auto& [routing, channels] = GetParam();

    PipelineHost host (channels);
    for (const auto& band : routing.bands)
        host.setBand (band);
    host.set ("tilt", routing.tiltDb);
    if (routing.passive)
    {
        host.set ("pultec", 1.0f);
        host.set ("plLowBoost", 5.0f);
        host.set ("plHighBoost", 4.0f);
    }
    host.prepare (48000.0, 512);

    const auto shapeDb = expectImpulseResponseFollowsDesigns (host, 0.5, routing.name);

    // Every band runs, so a flat result can only come from the routing (Side bands on mono input).
    for (const auto& band : routing.bands)
        EXPECT_GT (host.processor.getBandFilters().sectionCount (band.band - 1), 0) << "band " << band.band;

    const auto sideOnlyOnMono = channels == 1 && std::string (routing.name) == "Side";
    if (sideOnlyOnMono)
        EXPECT_LT (shapeDb, 1.0e-9);
    else
        EXPECT_GT (shapeDb, 3.0);
}

INSTANTIATE_TEST_SUITE_P (BandsAndLayouts, PipelineRouting,
                          ::testing::Combine (::testing::ValuesIn (routingCases), ::testing::Values (1, 2)),
                          [] (const auto& tp) {
                              return std::string (std::get<0> (tp.param).name) +
                                     (std::get<1> (tp.param) == 1 ? "_Mono" : "_Stereo");
                          });

TEST (PipelineMidSide, ASideBandOnStereoInputLeavesTheMidUntouched)
{
    // With the same signal on both channels there is no side: a Side band must change nothing.
    PipelineHost host (2);
    host.setBand ({ 1, BandType::bell, 1000.0f, 12.0f, 1.0f, Routing::side });
    host.prepare (48000.0, 512);
    host.settle();

    auto input = noise (1, 8192);
    input.push_back (input[0]);
    const auto output = host.process (input, 512);

    for (size_t k = 0; k < input[0].size(); ++k)
    {
        ASSERT_NEAR (output[0][k], input[0][k], 1.0e-6f) << k;
        ASSERT_NEAR (output[1][k], input[1][k], 1.0e-6f) << k;
    }
}

class PipelineSampleRates : public ::testing::TestWithParam<double>
{
};

TEST_P (PipelineSampleRates, BandsFollowTheirDesignsAndStayFiniteOnNoise)
{
    const auto rate = GetParam();
    const auto context = juce::String (rate) + " Hz";

    PipelineHost host (2);
    host.setBand ({ 1, BandType::lowCut, 40.0f, 0.0f, 0.7f, Routing::stereo, 2 });
    host.setBand ({ 2, BandType::bell, 1000.0f, 6.0f, 1.0f, Routing::stereo });
    host.setBand ({ 3, BandType::highShelf, 18000.0f, 6.0f, 0.7f, Routing::stereo }); // above Nyquist at 22.05 kHz
    host.setBand ({ 4, BandType::bell, 10000.0f, -8.0f, 3.0f, Routing::side });
    host.set ("tilt", -3.0f);
    host.set ("pultec", 1.0f);
    host.set ("plLowBoost", 6.0f);
    host.set ("plHighBoost", 5.0f);
    host.prepare (rate, 1024);

    EXPECT_GT (expectImpulseResponseFollowsDesigns (host, 1.0, context.toStdString()), 3.0);

    const auto input = noise (2, (int) (0.5 * rate));
    const auto output = host.process (input, 1024);

    double energy = 0.0;
    for (const auto& channel : output)
        for (const auto v : channel)
        {
            ASSERT_TRUE (std::isfinite (v)) << context;
            energy += (double) v * v;
        }
    EXPECT_GT (energy, 0.01 * (double) input[0].size()) << context;
}

INSTANTIATE_TEST_SUITE_P (HostRates, PipelineSampleRates,
                          ::testing::Values (22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0),
                          [] (const auto& tp) { return std::to_string ((int) tp.param); });

//==============================================================================
struct SmoothingCase
{
    const char* name;
    BandSetting band;
    float amountPercent;
    bool switchOn; // false: the band starts on and is switched off
    /** Designed level at the band frequency (dB) once `elapsed` samples have passed the switch, given
        the level of the band's design at rest. */
    std::function<double (int elapsed, int ramp, double restingDb)> expectedDb;
};

const std::vector<SmoothingCase> smoothingCases {
    { "BellRisesOver30ms",
      { 1, BandType::bell, 1000.0f, 6.0f, 1.0f, Routing::stereo },
      100.0f,
      true,
      [] (int n, int ramp, double) { return 6.0 * juce::jmin (1.0, (double) n / ramp); } },
    { "BellFallsOver30msFromItsAmountScaledGain",
      { 1, BandType::bell, 1000.0f, 6.0f, 1.0f, Routing::stereo },
      50.0f,
      false,
      [] (int n, int ramp, double) { return 3.0 * juce::jmax (0.0, 1.0 - (double) n / ramp); } },
    { "LowCutAppearsAtOnce",
      { 1, BandType::lowCut, 1000.0f, 0.0f, 0.70710678f, Routing::stereo },
      100.0f,
      true,
      [] (int, int, double restingDb) { return restingDb; } },
    { "LowCutDisappearsAtOnce",
      { 1, BandType::lowCut, 1000.0f, 0.0f, 0.70710678f, Routing::stereo },
      100.0f,
      false,
      [] (int, int, double) { return 0.0; } },
};

class PipelineSmoothing : public ::testing::TestWithParam<SmoothingCase>
{
};

TEST_P (PipelineSmoothing, ASteadySineAtTheBandFrequencyFollowsTheRamp)
{
    const auto& sc = GetParam();
    constexpr double rate = 48000.0;
    constexpr int block = 48; // one period of the 1 kHz probe
    constexpr int ramp = 1440; // floor (0.03 fs)
    constexpr int before = 40, after = 60; // blocks

    PipelineHost host (2);
    host.setBand (sc.band);
    host.switchBand (sc.band.band, ! sc.switchOn);
    host.set ("amount", sc.amountPercent);
    host.prepare (rate, 512);

    corvo::design::SectionCascade resting;
    const auto restingCount =
        corvo::design::designBand (resting, sc.band.freq, sc.band.gain, sc.band.q, sc.band.type, sc.band.slope, rate);
    const auto restingDb =
        20.0 * std::log10 (std::abs (corvo::design::cascadeResponse (resting, restingCount, 1000.0, rate)));

    const auto probe = sines ({ 1000.0, 1000.0 }, 0.25, rate, (before + after) * block);

    for (int b = 0; b < before + after; ++b)
    {
        if (b == before)
            host.switchBand (sc.band.band, sc.switchOn);

        Signal slice (2);
        for (size_t c = 0; c < 2; ++c)
            slice[c].assign (probe[c].begin() + b * block, probe[c].begin() + (b + 1) * block);
        const auto y = host.process (slice, block);

        const auto& bank = host.processor.getBandFilters();
        const auto count = bank.sectionCount (sc.band.band - 1);
        const auto designedDb = count > 0 ? 20.0 * std::log10 (std::abs (corvo::design::cascadeResponse (
                                                       bank.cascade (sc.band.band - 1, 0), count, 1000.0, rate)))
                                          : 0.0;

        const auto elapsed = (b - before + 1) * block;
        if (b >= before)
        {
            EXPECT_NEAR (designedDb, sc.expectedDb (elapsed, ramp, restingDb), 0.02) << sc.name << ", block " << b;
        }

        // The audio follows the design: the sine's level over this period, against the design
        // at its end (the bell moves at most 0.2 dB per period; the sine's onset and a cut's switch
        // leave transients that need a few periods).
        if ((b >= 3 && b < before - 1) || b > before + 2)
        {
            double re = 0.0, im = 0.0;
            for (int k = 0; k < block; ++k)
            {
                const auto phase = 6.283185307179586 * 1000.0 * (double) k / rate;
                re += y[0][(size_t) k] * std::sin (phase);
                im += y[0][(size_t) k] * std::cos (phase);
            }
            const auto levelDb = 20.0 * std::log10 (std::hypot (re, im) * 2.0 / block / 0.25);
            EXPECT_NEAR (levelDb, designedDb, 0.25) << sc.name << ", block " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SwitchingBands, PipelineSmoothing, ::testing::ValuesIn (smoothingCases),
                          [] (const auto& tp) { return std::string (tp.param.name); });

} // namespace
