/*
 * Sweeps the band designer and the global tilt designer over every listed sample rate, gain, Q and
 * frequency, and over every band type with each slope it takes, and asserts that every returned
 * section passes the stability test. sweepFrequenciesAt rebuilds the frequency grid for each rate,
 * so the top frequency scales with fs. A counter then checks that the nested loops visited the
 * expected number of combinations.
 */
#include "BandDesign.h"
#include "GlobalTilt.h"
#include "PhiForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace corvo::design
{
namespace
{
    const double sweepRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    // Tiny gains reach the zero-gain paths (bells below 1e-10 dB, shelves below 1e-12 dB).
    const double sweepGains[] = { -42.0, -30.0, -24.0, -18.0, -12.0, -9.0, -6.0, -3.0, -1.0, -0.5, -1e-11, 0.0,
                                  1e-13, 1e-11, 0.5,   1.0,   3.0,   6.0,  9.0,  12.0, 18.0, 24.0, 30.0,   42.0 };
    const double sweepQs[] = { 0.1, 0.2, 0.3, 0.5, 0.7071, 1.0, 1.5, 2.5, 3.0, 4.0, 10.0, 20.0, 40.0 };
    // At 48 kHz the 25 points run from 20 Hz to 23520 Hz, each about 1.343 times the one before.
    constexpr int sweepFrequencies = 25;

    /** 20 Hz to 0.49 fs, log-spaced, both ends included. */
    std::vector<double> sweepFrequenciesAt (double fs)
    {
        std::vector<double> frequencies;
        const double top = 0.49 * fs;
        for (int i = 0; i < sweepFrequencies; ++i)
            frequencies.push_back (20.0 * std::pow (top / 20.0, i / (sweepFrequencies - 1.0)));
        // pow rounding can leave the last point slightly off 0.49 fs, so it is set exactly.
        frequencies.back() = top;
        return frequencies;
    }

    TEST (DesignSweep, EveryDesignIsFiniteAndStable)
    {
        long designs = 0;
        for (const double fs : sweepRates)
        {
            const auto frequencies = sweepFrequenciesAt (fs);
            for (int type = 0; type < BandType::count; ++type)
            {
                // The slope applies to bells, shelves and cuts only.
                const int slopes = type <= BandType::highCut ? Slope::count : 1;
                for (int slope = 0; slope < slopes; ++slope)
                    for (const double f : frequencies)
                        for (const double g : sweepGains)
                            for (const double q : sweepQs)
                            {
                                SectionCascade cascade;
                                const int n = designBand (cascade, f, g, q, type, slope, fs);
                                ++designs;

                                // The returned section count must lie in 1..8, and only those
                                // first n sections are checked for stability.
                                ASSERT_GE (n, 1);
                                ASSERT_LE (n, 8);
                                for (int i = 0; i < n; ++i)
                                    ASSERT_TRUE (passesStabilityTest (cascade.sections[(size_t) i]))
                                        << "fs " << fs << " type " << type << " slope " << slope << " f " << f << " g "
                                        << g << " q " << q << " section " << i;
                            }
            }
        }

        // The product mirrors the loops: 6 rates, five slope-bearing types times Slope::count
        // slopes plus 16 single-slope types, 25 frequencies, 24 gains and 13 Qs. It fails if a
        // type is added or a combination is skipped.
        EXPECT_EQ (designs, 6L * (5 * Slope::count + 16) * sweepFrequencies * 24 * 13);
    }

    TEST (DesignSweep, GlobalTiltIsStableAtEveryRateAndGain)
    {
        for (const double fs : sweepRates)
            for (const double t : sweepGains)
            {
                SectionCascade cascade;
                // The tilt must always be exactly two sections, including for the near-zero gains
                // in the list.
                ASSERT_EQ (designGlobalTilt (cascade, t, fs), 2);
                EXPECT_TRUE (passesStabilityTest (cascade.sections[0])) << fs << " " << t;
                EXPECT_TRUE (passesStabilityTest (cascade.sections[1])) << fs << " " << t;
            }
    }
} // namespace
} // namespace corvo::design
