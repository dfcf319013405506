// Kernels replaced while audio plays: swept bands, mode changes and a new sample rate.

#include "phase/PhaseEnginesTestAccess.h"
#include "phase/PhaseTestHost.h"

#include <cmath>

namespace
{
using namespace corvo::testing;

class KernelSwap : public ::testing::TestWithParam<int>
{
};

TEST_P (KernelSwap, ABandSweptWhileASinePlaysNeverStepsMoreThanTheSine)
{
    // A +9 dB bell sweeps across a 1 kHz sine over two seconds; the worker keeps publishing kernels,
    // each taken over with a crossfade. The output may change level but never jump: no
    // sample-to-sample step may exceed what a sine of the output's largest amplitude makes itself.
    const auto mode = GetParam();
    constexpr double rate = 48000.0;
    constexpr double toneHz = 1000.0;
    constexpr int blockSize = 256;

    PipelineHost host (2);
    host.set ("phaseMode", (float) mode);
    host.setBand ({ 1, BandType::bell, 400.0f, 9.0f, 2.0f, Routing::stereo });
    host.prepare (rate, blockSize);
    waitUntilConvolving (host, blockSize);

    // The sweep takes two seconds of audio; the render goes on until the worker has had several
    // kernels taken over (its passes follow the clock, not the audio), at most 30 s of audio.
    const auto& engines = host.processor.getPhaseEngines();
    const auto generation = [&] { return engines.publishedGeneration (corvo::phase::phaseModeFromIndex (mode)); };
    const auto generationBefore = generation();
    const auto period = sines ({ toneHz, toneHz }, 0.2, rate, (int) rate);
    Signal y (2);
    for (int start = 0; start < (int) (30.0 * rate); start += blockSize)
    {
        const auto t = juce::jmin (1.0, (double) start / (2.0 * rate));
        host.set ("b1_freq", (float) (400.0 * std::pow (6.25, t)));
        std::this_thread::sleep_for (std::chrono::milliseconds (2));

        Signal block (2);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < blockSize; ++k)
                block[(size_t) c].push_back (period[(size_t) c][(size_t) ((start + k) % (int) rate)]);
        const auto out = host.process (block, blockSize);
        for (int c = 0; c < 2; ++c)
            y[(size_t) c].insert (y[(size_t) c].end(), out[(size_t) c].begin(), out[(size_t) c].end());

        if (t >= 1.0 && generation() > generationBefore + 2 &&
            engines.consumedGeneration (corvo::PhaseMode::linearPhase) ==
                engines.publishedGeneration (corvo::PhaseMode::linearPhase))
            break;
    }
    EXPECT_GT (generation(), generationBefore + 2); // several kernels were swapped in

    for (int c = 0; c < 2; ++c)
    {
        float peak = 0.0f;
        for (const auto v : y[(size_t) c])
            peak = std::max (peak, std::abs (v));
        const auto sineStep = (float) (2.0 * peak * std::sin (3.141592653589793 * toneHz / rate));
        EXPECT_LE (largestStep (y[(size_t) c], 1, y[(size_t) c].size()), 1.02f * sineStep);
    }
}

TEST_P (KernelSwap, PreparingAgainAtTheSameRateForgetsWhatPlayedBefore)
{
    // A second prepare at the same rate keeps the engines' buffers but must leave nothing of the
    // music played before it: the impulse response afterwards equals a fresh instance's.
    const auto mode = GetParam();
    const auto respond = [mode] (bool playFirst)
    {
        PipelineHost host (2);
        host.set ("phaseMode", (float) mode);
        host.setBand ({ 1, BandType::bell, 2000.0f, 6.0f, 1.0f, Routing::stereo });
        host.prepare (48000.0, 512);
        if (playFirst)
        {
            waitUntilConvolving (host);
            host.process (noise (2, 48000, 0.9f), 512);
            host.prepare (48000.0, 512);
        }
        waitUntilConvolving (host);
        return impulseResponse (host, 2 * modeLatency (mode, 1) + 4096);
    };

    const auto fresh = respond (false);
    const auto again = respond (true);
    for (int c = 0; c < 2; ++c)
        for (size_t k = 0; k < fresh[(size_t) c].size(); ++k)
            ASSERT_NEAR (again[(size_t) c][k], fresh[(size_t) c][k], 1.0e-6f) << "channel " << c << ", sample " << k;
}

INSTANTIATE_TEST_SUITE_P (EveryFirMode, KernelSwap, ::testing::Values (1, 2, 3));

TEST (KernelSwap, AModeChangeMidRenderEndsWithAKernelForTheNewMode)
{
    PipelineHost host (2);
    host.set ("phaseMode", 2.0f);
    host.setBand ({ 1, BandType::bell, 1000.0f, 4.0f, 1.0f, Routing::stereo });
    host.prepare (48000.0, 512);
    waitUntilConvolving (host);

    host.set ("phaseMode", 3.0f);
    processUntil (host, [&] { return host.processor.getModeInEffect() == 3; });
    EXPECT_FALSE (host.processor.isConvolutionReady()); // the aligned input plays until the new kernel is in

    waitUntilConvolving (host);
    const auto& engines = host.processor.getPhaseEngines();
    EXPECT_EQ (engines.publishedMetadata (corvo::PhaseMode::cutBoost).modeTag, 3);
    EXPECT_EQ (engines.spectralStage().gainModeTag (engines.spectralStage().gainGeneration() & 1), 3);
    EXPECT_EQ (host.processor.computeLatency(), 37119);
}

// The worker publishes a cut/boost kernel just as the audio thread invalidates the hand-over (a
// restored state or a mode change): the audio thread's reset lands after the worker's last check,
// its "no valid gains" after the publication. The kernel's gains never play, so it can never be
// taken over in step with them; in cut/boost (its own mode) and in linear phase (the mode just
// switched to) it must not hold up the designs that follow. The test plays the worker's part itself
// so that exact interleaving happens every time.
class StrandedKernel : public ::testing::TestWithParam<int>
{
};

TEST_P (StrandedKernel, AKernelPublishedAcrossAnInvalidationDoesNotStallLaterDesigns)
{
    const auto mode = GetParam();
    constexpr int blockSize = 512;
    PipelineHost host (2);
    host.set ("phaseMode", (float) mode);
    host.setBand ({ 1, BandType::bell, 1000.0f, 4.0f, 1.0f, Routing::stereo });
    host.prepare (48000.0, blockSize);
    host.processor.stopBackgroundWork();

    auto& p = host.processor;
    const auto quiet = silence (2, blockSize);
    auto& engines = const_cast<corvo::phase::PhaseEngines&> (p.getPhaseEngines());
    const auto playUntilConvolving = [&]
    {
        for (int i = 0; i < 1000; ++i)
        {
            host.process (quiet, blockSize);
            if (p.isConvolutionReady())
                return true;
            p.designIfNeeded();
        }
        return false;
    };
    ASSERT_TRUE (playUntilConvolving());

    host.setBand ({ 1, BandType::bell, 3000.0f, -6.0f, 2.0f, Routing::stereo });
    const auto settings = corvo::phase::readFirSettings (p.getParameterPointers(), 48000.0);
    const auto resetAfterTheLastCheck = [&engines]
    {
        engines.reset (corvo::phase::PastSignal::unknown);
        return true;
    };
    ASSERT_TRUE (engines.designKernel (3, settings, resetAfterTheLastCheck, nullptr));
    corvo::phase::PhaseEnginesTestAccess::clearHandOverFlags (engines);
    const auto kind = corvo::phase::phaseModeFromIndex (mode);
    const auto stranded = engines.publishedGeneration (kind);
    ASSERT_NE (engines.consumedGeneration (kind), stranded);

    EXPECT_TRUE (playUntilConvolving()) << "no kernel arrived after the stranded one";
    EXPECT_GT (engines.publishedGeneration (kind), stranded);
    EXPECT_EQ (engines.consumedGeneration (kind), engines.publishedGeneration (kind));
    EXPECT_EQ (engines.publishedMetadata (kind).modeTag, mode);
}

INSTANTIATE_TEST_SUITE_P (CutBoostAndLinear, StrandedKernel, ::testing::Values (2, 3));

TEST (KernelSwap, ANewSampleRateGivesKernelsOfTheNewLength)
{
    PipelineHost host (2);
    host.set ("phaseMode", 2.0f);
    host.prepare (48000.0, 512);
    EXPECT_EQ (host.processor.getLatencySamples(), 16895);
    EXPECT_EQ (host.processor.getPhaseEngines().publishedMetadata (corvo::PhaseMode::linearPhase).length, 32767);
    EXPECT_TRUE (host.processor.getPhaseEngines().publishedMetadata (corvo::PhaseMode::linearPhase).isFlat);

    host.prepare (96000.0, 512);
    const auto& metadata = host.processor.getPhaseEngines().publishedMetadata (corvo::PhaseMode::linearPhase);
    EXPECT_EQ (metadata.length, 65535);
    EXPECT_EQ (metadata.partitions, 64);
    EXPECT_EQ (metadata.readyThreshold, 33);
    EXPECT_EQ (host.processor.getLatencySamples(), 33791);
}

} // namespace
