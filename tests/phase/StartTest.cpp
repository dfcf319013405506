// How the FIR modes start. Whenever an engine begins to convolve (after prepare, after a bypass is
// released, after a phase-mode change) nothing may reach the output before the input could arrive
// at the reported latency: a block of the engine's own one-block-delayed input once slipped through
// there, playing the song up to 0.8 s early. And a render with fixed settings starts at its steady
// state: the same output from sample 0 whatever the host's block size.
//
// The worker is stopped in every case and the designs run where the test says, so no verdict depends
// on thread timing.

#include "phase/PhaseTestHost.h"

namespace
{
using namespace corvo::testing;

/** Settings with something for every stage to do: a bell and a shelf in each mode. */
void setBellAndShelf (PipelineHost& host)
{
    host.setBand ({ 1, BandType::bell, 1000.0f, 6.0f, 1.0f, Routing::stereo });
    host.setBand ({ 2, BandType::highShelf, 6000.0f, -4.0f, 0.7f, Routing::stereo });
}

/** Output samples after `signalStart` that may carry the filters' own pre-ringing: none in natural
    phase beyond its latency, a few milliseconds around the centre of the symmetric kernels. */
int preRingingAllowance (int mode, int d)
{
    return mode == 1 ? modeLatency (1, d) : 4096 * d;
}

enum class Start
{
    afterPrepare,
    afterBypassRelease,
    afterModeChange
};

struct StartCase
{
    int mode;
    double rate;
    Start start;
};

class FirModeStart : public ::testing::TestWithParam<StartCase>
{
};

TEST_P (FirModeStart, NothingArrivesBeforeTheLatency)
{
    // Plain copies: a lambda below uses them, and C++17 lambdas cannot capture structured bindings.
    const auto mode = GetParam().mode;
    const auto rate = GetParam().rate;
    const auto start = GetParam().start;
    const auto d = corvo::rateMultiplierFor (rate);
    const auto latency = modeLatency (mode, d);
    constexpr int hostBlock = 256;

    PipelineHost host (2);
    host.processor.stopBackgroundWork();
    setBellAndShelf (host);
    host.set ("phaseMode", start == Start::afterModeChange ? 0.0f : (float) mode);
    host.set ("bypass", start == Start::afterBypassRelease ? 1.0f : 0.0f);
    host.prepare (rate, hostBlock);

    // Where the input starts, and the one event of the case. Each is placed so that the engine begins
    // to convolve while the input has already started but could not have reached the output yet.
    int signalStart = 0, eventAt = -1;
    switch (start)
    {
        case Start::afterPrepare:
            signalStart = latency / 2;
            break;
        case Start::afterBypassRelease:
            signalStart = latency / 2;
            eventAt = signalStart + 3 * 512 * d / 2;
            break;
        case Start::afterModeChange:
            eventAt = 4096;
            signalStart = eventAt + latency / 2;
            break;
    }
    eventAt = eventAt < 0 ? -1 : eventAt / hostBlock * hostBlock;

    const auto length = signalStart + latency + 8192 * d;
    auto x = noise (2, length, 0.5f, 99);
    for (auto& channel : x)
        std::fill (channel.begin(), channel.begin() + signalStart, 0.0f);

    bool designed = start != Start::afterModeChange;
    const auto y = host.process (x, hostBlock,
                                 [&] (int blockStart)
                                 {
                                     if (blockStart == eventAt)
                                     {
                                         if (start == Start::afterBypassRelease)
                                             host.set ("bypass", 0.0f);
                                         else
                                             host.set ("phaseMode", (float) mode);
                                     }
                                     // The worker's pass, once the audio thread has seen the new mode.
                                     if (! designed && blockStart > eventAt)
                                     {
                                         host.processor.designIfNeeded();
                                         designed = host.processor.isKernelCurrent();
                                     }
                                 });
    ASSERT_TRUE (designed);
    EXPECT_TRUE (host.processor.isConvolutionReady());

    const auto quietUntil = signalStart + latency - preRingingAllowance (mode, d);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < quietUntil; ++n)
            ASSERT_LE (std::abs (y[(size_t) c][(size_t) n]), 1e-3f)
                << "channel " << c << ", sample " << n << ": the input starts at " << signalStart;

    // And the signal does arrive, processed, once it can.
    float late = 0.0f;
    for (int n = signalStart + latency + 4096 * d; n < length; ++n)
        late = std::max (late, std::abs (y[0][(size_t) n]));
    EXPECT_GT (late, 0.1f);
}

std::vector<StartCase> startCases()
{
    std::vector<StartCase> cases;
    for (const int mode : { 1, 2, 3 })
        for (const double rate : { 44100.0, 96000.0, 192000.0 })
            for (const auto start : { Start::afterPrepare, Start::afterBypassRelease, Start::afterModeChange })
                cases.push_back ({ mode, rate, start });
    return cases;
}

std::string startCaseName (const ::testing::TestParamInfo<StartCase>& c)
{
    const char* names[] = { "AfterPrepare", "AfterBypassRelease", "AfterModeChange" };
    return "mode" + std::to_string (c.param.mode) + "_" + std::to_string ((int) c.param.rate) + "_" +
           names[(int) c.param.start];
}

INSTANTIATE_TEST_SUITE_P (EveryFirModeRateAndStart, FirModeStart, ::testing::ValuesIn (startCases()), startCaseName);

/** Renders `input` with fixed settings from a fresh prepare at host block size `blockSize`. */
Signal renderFromPrepare (int mode, int blockSize, const Signal& input)
{
    PipelineHost host (2);
    host.processor.stopBackgroundWork();
    setBellAndShelf (host);
    host.set ("phaseMode", (float) mode);
    host.set ("tilt", 2.0f);
    host.set ("kb3_on", 1.0f);
    host.set ("kb3_gain", 6.0f);
    host.set ("satMix", 60.0f);
    host.prepare (48000.0, blockSize);
    return host.process (input, blockSize);
}

class RenderFromPrepare : public ::testing::TestWithParam<int>
{
};

TEST_P (RenderFromPrepare, IsTheSameAtEveryBlockSizeFromTheFirstSample)
{
    const auto mode = GetParam();
    const auto input = noise (2, modeLatency (mode, 1) + 6000, 0.5f, 5);
    const auto reference = renderFromPrepare (mode, 512, input);

    for (const int blockSize : { 1, 64, 4096 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        const auto y = renderFromPrepare (mode, blockSize, input);
        for (int c = 0; c < 2; ++c)
            for (size_t n = 0; n < input[0].size(); ++n)
                ASSERT_NEAR (y[(size_t) c][n], reference[(size_t) c][n], 1e-6f) << "channel " << c << ", sample " << n;
    }

    // The settings are heard at once: the output is not the input, from the first samples it can be.
    float difference = 0.0f;
    const auto firstHeard = (size_t) modeLatency (mode, 1);
    for (size_t n = firstHeard; n < firstHeard + 256; ++n)
        difference = std::max (difference, std::abs (reference[0][n] - input[0][n - firstHeard]));
    EXPECT_GT (difference, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (EveryPhaseMode, RenderFromPrepare, ::testing::Values (0, 1, 2, 3));

} // namespace
