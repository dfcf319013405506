// Every FIR mode with nothing to do must give the input delayed by exactly the reported latency, at
// every rate multiplier. With every band off the flat kernel lets the aligned input through (an exact
// copy); with one band on at 0 dB the engines really convolve the resulting unit impulse, so the
// same delay must come out of the convolution, within the single-precision FFT's rounding.

#include "phase/PhaseTestHost.h"

namespace
{
using namespace corvo::testing;

struct NullCase
{
    int mode;
    double rate;
};

class PhaseModeNull : public ::testing::TestWithParam<NullCase>
{
};

TEST_P (PhaseModeNull, OutputIsTheInputDelayedByTheReportedLatency)
{
    const auto [mode, rate] = GetParam();
    const auto d = corvo::rateMultiplierFor (rate);
    const auto latency = modeLatency (mode, d);

    for (const bool bandAtZeroDb : { false, true })
    {
        SCOPED_TRACE (bandAtZeroDb ? "one band on at 0 dB (convolved)" : "every band off (aligned input)");
        PipelineHost host (2);
        host.set ("phaseMode", (float) mode);
        if (bandAtZeroDb)
            host.setBand ({ 5, BandType::bell, 1000.0f, 0.0f, 1.0f, Routing::stereo });
        host.prepare (rate, 512);
        ASSERT_EQ (host.processor.getLatencySamples(), latency);

        waitUntilConvolving (host, 512, ! bandAtZeroDb);
        const auto& engines = host.processor.getPhaseEngines();
        const auto& metadata = engines.publishedMetadata (corvo::phase::phaseModeFromIndex (mode));
        EXPECT_EQ (metadata.modeTag, mode);
        EXPECT_TRUE (metadata.isFlat != bandAtZeroDb);

        const auto length = latency + 16384;
        const auto x = noise (2, length, 0.5f, 77);
        const auto y = host.process (x, 512);

        double worst = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int n = latency; n < length; ++n)
                worst = std::max (
                    worst, (double) std::abs (y[(size_t) c][(size_t) n] - x[(size_t) c][(size_t) (n - latency)]));

        if (bandAtZeroDb)
            EXPECT_LT (worst, 2e-5);
        else
            EXPECT_EQ (worst, 0.0);
        // Nothing arrives early: the first `latency` samples are the silence from before (the
        // convolved unit impulse carries rounding of the order of 1e-8 around its peak).
        for (int n = 0; n < latency; ++n)
            ASSERT_LE (std::abs (y[0][(size_t) n]), bandAtZeroDb ? 1e-6f : 0.0f) << n;
    }
}

std::vector<NullCase> nullCases()
{
    std::vector<NullCase> cases;
    for (const int mode : { 1, 2, 3 })
        for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
            cases.push_back ({ mode, rate });
    return cases;
}

std::string nullCaseName (const ::testing::TestParamInfo<NullCase>& c)
{
    return "mode" + std::to_string (c.param.mode) + "_" + std::to_string ((int) c.param.rate);
}

INSTANTIATE_TEST_SUITE_P (EveryModeAndRate, PhaseModeNull, ::testing::ValuesIn (nullCases()), nullCaseName);

} // namespace
