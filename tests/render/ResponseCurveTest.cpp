// The response read from the running designs, against the analytic targets of the designs.

#include "ResponseCurve.h"
#include "ProcessorSettings.h"
#include "ResponseOutputs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvo::render
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    // The allowed error in dB when a curve level is compared with an analytic target.
    constexpr double toleranceDb = 0.005;

    /** The response of a processor brought to `settings` and settled, as --response-csv reads it. */
    ResponseCurve responseOf (const juce::StringArray& settings, int channels = 2, double sampleRate = rate)
    {
        // The settings are applied first and the processor is settled at the rate, channel count
        // and block size before computeResponse reads it.
        CorvoEQAudioProcessor processor;
        applySettings (processor, {}, parseAssignments (settings));
        settleProcessor (processor, sampleRate, channels, block);
        return computeResponse (processor);
    }

    const ResponsePoint& pointAt (const ResponseCurve& curve, double frequencyHz)
    {
        // Frequencies are matched exactly, which works only for values that fall on the grid, such
        // as the decade points checked in the frequency test.
        for (const auto& point : curve.points)
            if (point.frequencyHz == frequencyHz)
                return point;

        // A missing frequency throws, so the test fails outright instead of reading a wrong point.
        throw std::runtime_error ("no point at " + std::to_string (frequencyHz) + " Hz");
    }

    struct LevelCase
    {
        const char* name;
        juce::StringArray settings;
        double frequencyHz;
        double midDb;
        double sideDb;
    };

    TEST (ResponseCurve, LevelsMatchTheDesignTargetsWithTheirChannelRouting)
    {
        const juce::StringArray bell { "b1_on=on", "b1_type=Bell", "b1_freq=1000", "b1_gain=6" };
        // base is taken by value, so each case gets its own copy of bell with the extra settings
        // appended.
        const auto with = [] (juce::StringArray base, const juce::StringArray& more)
        {
            base.addArray (more);
            return base;
        };

        // Mid or Side routing moves only that curve. A shelf sits at half its gain at the corner
        // (6 → 3). Bells at one frequency add (6 - 2 = 4), and output gain adds everywhere (6 +
        // 2.5 = 8.5). Amount 50 halves the gain (6 → 3), and bypass gives 0 dB.
        const LevelCase cases[] = {
            { "stereo bell peak", bell, 1000.0, 6.0, 6.0 },
            { "mid bell peak", with (bell, { "b1_chan=Mid" }), 1000.0, 6.0, 0.0 },
            { "side bell peak", with (bell, { "b1_chan=Side" }), 1000.0, 0.0, 6.0 },
            { "side cut at 100 Hz",
              { "b4_on=on", "b4_type=Bell", "b4_freq=100", "b4_gain=-9", "b4_chan=Side" },
              100.0,
              0.0,
              -9.0 },
            { "low shelf: half its gain at the corner",
              { "b2_on=on", "b2_type=Low Shelf", "b2_freq=100", "b2_gain=6" },
              100.0,
              3.0,
              3.0 },
            { "two bells at one frequency add",
              with (bell, { "b9_on=on", "b9_type=Bell", "b9_freq=1000", "b9_gain=-2" }), 1000.0, 4.0, 4.0 },
            { "output gain everywhere", { "output=-3" }, 10000.0, -3.0, -3.0 },
            { "bell plus output gain", with (bell, { "output=2.5" }), 1000.0, 8.5, 8.5 },
            { "bypass is heard as the input", with (bell, { "bypass=on" }), 1000.0, 0.0, 0.0 },
            { "amount 50 % halves the gain", with (bell, { "amount=50" }), 1000.0, 3.0, 3.0 },
        };

        for (const auto& c : cases)
        {
            const auto point = pointAt (responseOf (c.settings), c.frequencyHz);
            EXPECT_NEAR (point.midDb, c.midDb, toleranceDb) << c.name;
            EXPECT_NEAR (point.sideDb, c.sideDb, toleranceDb) << c.name;
        }
    }

    TEST (ResponseCurve, FlatSettingIsZeroDecibelsEverywhere)
    {
        for (const auto channels : { 1, 2 })
        {
            const auto curve = responseOf ({}, channels);
            // The curve has 512 points at 48 kHz, the same count that responseFrequencies gives
            // for that rate.
            ASSERT_EQ (curve.points.size(), 512u);

            for (const auto& point : curve.points)
            {
                EXPECT_NEAR (point.midDb, 0.0, 1.0e-9) << point.frequencyHz;
                EXPECT_NEAR (point.sideDb, 0.0, 1.0e-9) << point.frequencyHz;
            }
        }
    }

    TEST (ResponseCurve, NotchIsDeepAtItsCentreAndOpenAnOctaveAway)
    {
        const auto curve = responseOf ({ "b3_on=on", "b3_type=Notch", "b3_freq=1000", "b3_chan=Mid" });
        // The Mid notch is more than 60 dB deep at its centre, while the Side curve stays at 0 dB
        // and the Mid curve is back near 0 dB a decade either side.
        EXPECT_LT (pointAt (curve, 1000.0).midDb, -60.0);
        EXPECT_NEAR (pointAt (curve, 1000.0).sideDb, 0.0, 1.0e-9);
        EXPECT_GT (pointAt (curve, 100.0).midDb, -0.1);
        EXPECT_GT (pointAt (curve, 10000.0).midDb, -0.1);
    }

    TEST (ResponseCurve, CsvHasItsHeaderAndFixedDecimals)
    {
        const auto lines = juce::StringArray::fromLines (
            formatResponseCsv (responseOf ({ "b1_on=on", "b1_type=Bell", "b1_freq=1000", "b1_gain=6", "b1_chan=Mid" }))
                .trimEnd());

        // 513 lines are the header plus 512 points. Frequencies have three decimals and levels
        // four, so the Mid bell at 1 kHz reads "1000.000,6.0000,0.0000".
        ASSERT_EQ (lines.size(), 513);
        EXPECT_EQ (lines[0], "frequency_hz,mid_db,side_db");
        EXPECT_TRUE (lines.contains ("1000.000,6.0000,0.0000"));
        EXPECT_TRUE (lines[512].startsWith ("20000.000,"));
    }

    TEST (ResponseCurve, FrequenciesAreLogSpacedFrom20HzTo20kHzAndStayBelowNyquist)
    {
        struct RateCase
        {
            double sampleRate;
            double top;
        };

        // The top is 20 kHz unless 0.49 of the rate is lower. At 32 kHz that is 15680 Hz, and at 8
        // kHz it is 3920 Hz.
        for (const auto& c : { RateCase { 44100.0, 20000.0 }, RateCase { 192000.0, 20000.0 },
                               RateCase { 32000.0, 0.49 * 32000.0 }, RateCase { 8000.0, 0.49 * 8000.0 } })
        {
            const auto f = responseFrequencies (c.sampleRate);
            ASSERT_GT (f.size(), 2u);
            EXPECT_EQ (f.front(), 20.0);
            EXPECT_LE (f.back(), c.top) << c.sampleRate;
            // The last point lies within one grid step of the top, and each step is a ratio of at
            // most 10^(1/responsePointsPerDecade).
            EXPECT_GT (f.back(), c.top / std::pow (10.0, 1.0 / responsePointsPerDecade) * 0.999) << c.sampleRate;

            for (size_t i = 1; i < f.size(); ++i)
            {
                const auto ratio = f[i] / f[i - 1];
                EXPECT_GT (ratio, 1.0);
                EXPECT_LT (ratio, std::pow (10.0, 1.0 / responsePointsPerDecade) * 1.000001);
            }
        }

        // At 48 kHz the grid has 512 points and passes exactly through 100 Hz, 1 kHz and 10 kHz.
        const auto full = responseFrequencies (rate);
        EXPECT_EQ (full.size(), 512u);
        for (const auto decade : { 100.0, 1000.0, 10000.0 })
            EXPECT_NE (std::find (full.begin(), full.end(), decade), full.end()) << decade;
    }

    TEST (ResponseCurve, FirModesShowWhatTheirPublishedKernelsDo)
    {
        // A +6 dB bell at 1 kHz with a 12 dB/oct low cut at 100 Hz. Natural phase (IIR bands times the
        // correction kernel) and linear phase (the kernel) follow the analogue shapes the zero-latency
        // designs match; cut/boost (kernel times spectral gains) follows its magnitude targets, which
        // square a half-order cut, so only its bell and its stop band are compared.
        const juce::StringArray bands { "b1_on=on", "b1_type=Bell",    "b1_freq=1000", "b1_gain=6",
                                        "b2_on=on", "b2_type=Low Cut", "b2_freq=100" };
        const auto withMode = [&bands] (const char* mode)
        {
            auto settings = bands;
            settings.add (juce::String ("phaseMode=") + mode);
            return responseOf (settings);
        };
        // Mode 0, the IIR curve, is the reference that the kernel-based modes are compared
        // against.
        const auto iir = withMode ("0");

        for (const auto mode : { "1", "2", "3" })
        {
            SCOPED_TRACE (mode);
            const auto curve = withMode (mode);
            EXPECT_EQ (curve.phaseMode, juce::String (mode).getIntValue());
            EXPECT_TRUE (curve.kernelInPlace);
            // With the kernel in place there are no response limits to describe, and the same
            // holds for a flat curve at defaults.
            EXPECT_TRUE (describeResponseLimits (curve, 2).isEmpty());
            EXPECT_NEAR (pointAt (curve, 1000.0).midDb, 6.0, 0.1);
            EXPECT_LT (pointAt (curve, 20.0).midDb, -20.0);
            // Mode 3 is checked only at its bell and its stop band, for the reason given in the
            // comment above.
            if (curve.phaseMode == 3)
                continue;
            for (const auto f : { 20.0, 100.0, 1000.0, 10000.0 })
                EXPECT_NEAR (pointAt (curve, f).midDb, pointAt (iir, f).midDb, 0.05) << f;
        }
        EXPECT_TRUE (describeResponseLimits (responseOf ({}), 2).isEmpty());
    }
} // namespace
} // namespace corvo::render
