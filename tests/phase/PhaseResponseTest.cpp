// What each FIR mode does to the audio, measured through the processor: the natural-phase mode's IIR
// bands times its correction kernel against the analogue reference, the linear-phase mode's
// magnitude and symmetry, and the cut/boost mode while a band moves between its two engines.

#include "design/MathConstants.h"
#include "phase/PhaseTestHost.h"
#include "phase/TargetResponse.h"

#include <cmath>

namespace
{
using corvo::design::pi;
using namespace corvo::testing;
using corvo::phase::DesignMode;

double db (std::complex<double> z)
{
    return 20.0 * std::log10 (std::abs (z));
}

/** Phase difference in degrees, wrapped into (-180, 180]. */
double degreesBetween (std::complex<double> a, std::complex<double> b)
{
    return std::arg (a / b) * 180.0 / pi;
}

struct NaturalCase
{
    const char* name;
    BandSetting band;
    double dbTolerance;
    double degreeTolerance;
};

TEST (NaturalPhase, IirBandsTimesKernelEqualTheAnalogueReferenceDelayed)
{
    // Goal 0.1 dB and 2 degrees to 20 kHz; the narrow 30 Hz low cut has a response the 1536-tap
    // kernel cannot hold entirely and gets the bounds measured for it.
    const std::vector<NaturalCase> cases {
        { "bell 1 kHz +6 dB q 1", { 1, BandType::bell, 1000.0f, 6.0f, 1.0f, Routing::stereo }, 0.1, 2.0 },
        { "bell 150 Hz -9 dB q 4", { 1, BandType::bell, 150.0f, -9.0f, 4.0f, Routing::stereo }, 0.1, 2.0 },
        { "bell 12 kHz +8 dB q 2", { 1, BandType::bell, 12000.0f, 8.0f, 2.0f, Routing::stereo }, 0.1, 2.0 },
        { "low shelf 200 Hz +6 dB", { 1, BandType::lowShelf, 200.0f, 6.0f, 0.7f, Routing::stereo }, 0.1, 2.0 },
        { "high shelf 6 kHz -6 dB", { 1, BandType::highShelf, 6000.0f, -6.0f, 0.7f, Routing::stereo }, 0.1, 2.0 },
        { "high cut 8 kHz 24 dB/oct", { 1, BandType::highCut, 8000.0f, 0.0f, 0.7f, Routing::stereo, 1 }, 0.1, 2.0 },
        { "low cut 80 Hz 12 dB/oct", { 1, BandType::lowCut, 80.0f, 0.0f, 0.7f, Routing::stereo, 0 }, 0.1, 2.0 },
        { "low cut 30 Hz q 2", { 1, BandType::lowCut, 30.0f, 0.0f, 2.0f, Routing::stereo, 0 }, 0.5, 6.0 },
    };
    constexpr double rate = 44100.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PipelineHost host (1);
        host.set ("phaseMode", 1.0f);
        host.setBand (c.band);
        host.prepare (rate, 512);
        waitUntilConvolving (host);

        const auto h = impulseResponse (host, 1 << 16)[0];
        const corvo::phase::TargetResponse reference (
            corvo::phase::readFirSettings (host.processor.getParameterPointers(), rate), 1.0, 1.0);

        double worstDb = 0.0, worstDegrees = 0.0;
        for (double f = 20.0; f <= 20000.0; f *= 1.05)
        {
            const auto target =
                reference.evaluate (f, DesignMode::linear, 0) * std::polar (1.0, -2.0 * pi * f * 320.0 / rate);
            const auto measured = spectrumAt (h, f, rate);
            // Where the target is far down (a cut's stop band) the phase says nothing audible.
            if (db (target) < -30.0)
                continue;
            worstDb = std::max (worstDb, std::abs (db (measured) - db (target)));
            worstDegrees = std::max (worstDegrees, std::abs (degreesBetween (measured, target)));
        }
        EXPECT_LT (worstDb, c.dbTolerance);
        EXPECT_LT (worstDegrees, c.degreeTolerance);
        RecordProperty (std::string (c.name) + " worst dB", std::to_string (worstDb));
        RecordProperty (std::string (c.name) + " worst degrees", std::to_string (worstDegrees));
    }
}

TEST (LinearPhase, MagnitudeIsTheAnalogueProductAndTheImpulseIsSymmetricAboutTheLatency)
{
    constexpr double rate = 48000.0;
    PipelineHost host (1);
    host.set ("phaseMode", 2.0f);
    host.setBand ({ 1, BandType::bell, 700.0f, 5.0f, 1.5f, Routing::stereo });
    host.setBand ({ 2, BandType::lowCut, 60.0f, 0.0f, 0.7f, Routing::stereo, 1 });
    host.setBand ({ 3, BandType::highShelf, 9000.0f, -4.0f, 0.7f, Routing::stereo });
    host.prepare (rate, 512);
    waitUntilConvolving (host);

    const auto latency = host.processor.getLatencySamples();
    ASSERT_EQ (latency, 16895);
    const auto h = impulseResponse (host, 2 * latency + 1024)[0];

    for (int k = 1; k < 16000; k += 7)
        ASSERT_NEAR (h[(size_t) (latency - k)], h[(size_t) (latency + k)], 2e-6f) << k;

    const corvo::phase::TargetResponse reference (
        corvo::phase::readFirSettings (host.processor.getParameterPointers(), rate), 1.0, 1.0);
    for (double f = 40.0; f <= 20000.0; f *= 1.1)
    {
        const auto target = reference.evaluate (f, DesignMode::linear, 0);
        // The Hann window over 0.68 s smooths the response by a few hertz: a bound of 0.05 dB holds
        // from 40 Hz, where the 24 dB/oct cut's slope is still gentle enough.
        EXPECT_NEAR (db (spectrumAt (h, f, rate)), db (target), 0.05) << f;
    }
}

/** The level of a sine in dB over consecutive windows of `window` samples (RMS x sqrt 2). */
std::vector<double> sineLevels (const std::vector<float>& y, size_t begin, size_t end, size_t window)
{
    std::vector<double> levels;
    for (auto start = begin; start + window <= end; start += window)
    {
        double sum = 0.0;
        for (auto n = start; n < start + window; ++n)
            sum += (double) y[n] * y[n];
        levels.push_back (10.0 * std::log10 (2.0 * sum / (double) window));
    }
    return levels;
}

TEST (CutBoost, ABandMovingBetweenGainsAndKernelIsNeverDoubledOrLost)
{
    // A +6 dB bell at 200 Hz, q 2 lives mostly in the spectral gains (FIR share 0.137); at q 8 wholly
    // in the kernel. Its level at 200 Hz is +6 dB either way, so a sine there must read +6 dB
    // throughout, whenever the worker's kernels arrive.
    constexpr double rate = 48000.0;
    PipelineHost host (1);
    host.set ("phaseMode", 3.0f);
    host.setBand ({ 1, BandType::bell, 200.0f, 6.0f, 2.0f, Routing::stereo });
    host.prepare (rate, 512);

    const auto& engines = host.processor.getPhaseEngines();
    const int blockSize = 480; // 10 ms, a whole number of 200 Hz periods
    const auto period = sines ({ 200.0 }, 0.25, rate, blockSize)[0];
    std::vector<float> output;

    const auto run = [&] (int blocks)
    {
        Signal block { period };
        for (int i = 0; i < blocks; ++i)
        {
            const auto y = host.process (block, blockSize)[0];
            output.insert (output.end(), y.begin(), y.end());
            if (i % 4 == 3)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    };
    const auto takeOver = [&] (float q)
    {
        constexpr auto partitioned = corvo::PhaseMode::linearPhase; // the engine linear phase and cut/boost share
        const auto before = engines.publishedGeneration (partitioned);
        host.set ("b1_q", q);
        // Until the worker has published and the engine taken the new kernel over, then 1.5 s more.
        for (int i = 0;
             i < 3000 && (engines.publishedGeneration (partitioned) == before ||
                          engines.consumedGeneration (partitioned) != engines.publishedGeneration (partitioned));
             ++i)
            run (1);
        run (150);
    };

    run (50);
    processUntil (
        host, [&] { return host.processor.isConvolutionReady(); }, blockSize);
    output.clear();
    run (150);
    const auto steadyFrom = output.size();
    takeOver (8.0f);
    takeOver (2.0f);
    takeOver (8.0f);

    const auto levels = sineLevels (output, steadyFrom, output.size(), (size_t) blockSize);
    const auto reference = 20.0 * std::log10 (0.25) + 6.0;
    double worst = 0.0;
    for (const auto level : levels)
        worst = std::max (worst, std::abs (level - reference));
    EXPECT_LT (worst, 1.0);
    RecordProperty ("worst deviation dB", std::to_string (worst));
}

} // namespace
