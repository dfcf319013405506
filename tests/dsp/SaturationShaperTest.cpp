#include "dsp/SaturationShaper.h"
#include "dsp/SaturationTables.h"
#include "dsp/SilkChain.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace corvo
{
namespace
{
    constexpr int tableColours[] = { SatColour::warm, SatColour::grit, SatColour::edge };
    const char* colourName (int colour)
    {
        return colour == SatColour::warm ? "Warm" : colour == SatColour::grit ? "Grit" : "Edge";
    }

    /** One-sided value and slope of f just below and just above x. */
    struct Sides
    {
        double valueBelow, valueAbove, slopeBelow, slopeAbove;
    };

    template <typename F>
    Sides sidesAt (F&& f, double x)
    {
        constexpr double h = 1.0e-7;
        return { f (x - h), f (x + h), (f (x - h) - f (x - 2.0 * h)) / h, (f (x + 2.0 * h) - f (x + h)) / h };
    }

    void expectContinuous (const Sides& s, const char* where)
    {
        SCOPED_TRACE (where);
        EXPECT_NEAR (s.valueAbove, s.valueBelow, 1.0e-6);
        EXPECT_NEAR (s.slopeAbove, s.slopeBelow, 1.0e-3 * std::max (1.0, std::abs (s.slopeBelow)));
    }

    TEST (SaturationTables, HitTheirTellingEntriesAndAreZeroInTheMiddle)
    {
        struct Case
        {
            const double (*tables)[shaperTableSize];
            double entries[3][3]; // per depth: index 0, 129, 256
        };
        const Case cases[] = {
            { warmFineTables,
              { { -0.2031149, 0.0016483, 0.2031855 },
                { -0.2276973, 0.002072, 0.2277829 },
                { -0.2019396, 0.0021158, 0.2020209 } } },
            { warmCoarseTables,
              { { -0.7216816, 0.0165743, 0.7215762 },
                { -0.4927505, 0.0208272, 0.4926863 },
                { -0.3436837, 0.0212514, 0.343641 } } },
            { gritFineTables,
              { { -0.2088292, 0.0014541, 0.2089024 },
                { -0.1682349, 0.0010915, 0.1682922 },
                { -0.1248417, 0.0007286, 0.1248825 } } },
            { gritCoarseTables,
              { { -1.6256816, 0.0147334, 1.6254372 },
                { -1.6549598, 0.0111081, 1.6547036 },
                { -1.6946818, 0.0074659, 1.6944075 } } },
            { edgeFineTables,
              { { -0.1111926, 0.001336, 0.1799963 },
                { -0.0959948, 0.0015536, 0.1937156 },
                { -0.0766724, 0.0015305, 0.1688178 } } },
            { edgeCoarseTables,
              { { -0.8446527, 0.0145692, 0.7590239 },
                { -0.5784366, 0.0176285, 0.5373297 },
                { -0.4006003, 0.0178114, 0.3823568 } } },
        };

        for (const auto& c : cases)
            for (int d = 0; d < shaperTableDepths; ++d)
            {
                const auto* p = c.tables[d];
                EXPECT_EQ (p[0], c.entries[d][0]);
                EXPECT_EQ (p[129], c.entries[d][1]);
                EXPECT_EQ (p[256], c.entries[d][2]);
                EXPECT_EQ (p[128], 0.0);
            }
    }

    TEST (SaturationTables, RiseStrictlyWithOddSymmetryForWarmAndGritOnly)
    {
        for (const auto colour : tableColours)
            for (int depth = 0; depth < shaperTableDepths; ++depth)
            {
                const auto tables = shaperTablesFor (colour, depth);
                for (const auto* p : { tables.fine, tables.coarse })
                {
                    SCOPED_TRACE (::testing::Message() << colourName (colour) << " depth " << depth
                                                       << (p == tables.fine ? " fine" : " coarse"));
                    double largestAsymmetry = 0.0;
                    for (int i = 1; i < shaperTableSize; ++i)
                        ASSERT_GT (p[i], p[i - 1]) << "at " << i;
                    for (int i = 1; i <= 128; ++i)
                        largestAsymmetry = std::max (largestAsymmetry, std::abs (p[128 + i] + p[128 - i]) / p[128 + i]);

                    if (colour == SatColour::edge)
                        EXPECT_GT (largestAsymmetry, 0.1);
                    else
                        EXPECT_LT (largestAsymmetry, 1.0e-3);
                }
            }
    }

    TEST (TableLookup, PassesThroughEveryEntryAndContinuesSmoothlyBeyondTheEnds)
    {
        for (const auto colour : tableColours)
            for (int depth = 0; depth < shaperTableDepths; ++depth)
            {
                const auto tables = shaperTablesFor (colour, depth);
                for (const auto& [p, range] :
                     { std::pair { tables.fine, fineTableRange }, std::pair { tables.coarse, coarseTableRange } })
                {
                    SCOPED_TRACE (::testing::Message()
                                  << colourName (colour) << " depth " << depth << " range " << range);
                    const auto lookup = [p = p, range = range] (double x) { return tableLookup (p, range, x); };

                    for (int i = 0; i < shaperTableSize; ++i)
                        ASSERT_NEAR (lookup (-range + i * range / 128.0), p[i], 1.0e-15) << "entry " << i;

                    expectContinuous (sidesAt (lookup, -range), "lower end");
                    expectContinuous (sidesAt (lookup, range), "upper end");

                    // Beyond the ends the curve keeps rising and levels off a quarter of the end slope on.
                    const auto step = range / 128.0;
                    EXPECT_GT (lookup (range + 0.5), lookup (range + 0.1));
                    EXPECT_NEAR (lookup (1.0e6), p[256] + (p[256] - p[255]) / (4.0 * step), 1.0e-12);
                    EXPECT_NEAR (lookup (-1.0e6), p[0] - (p[1] - p[0]) / (4.0 * step), 1.0e-12);
                }
            }
    }

    TEST (TableShaper, ValueAndSlopeAreContinuousAcrossTheFineCoarseCrossover)
    {
        for (const auto colour : tableColours)
            for (int depth = 0; depth < shaperTableDepths; ++depth)
            {
                SCOPED_TRACE (::testing::Message() << colourName (colour) << " depth " << depth);
                const auto tables = shaperTablesFor (colour, depth);
                const auto shaper = [&tables] (double x) { return tableShaper (tables.fine, tables.coarse, x); };

                for (const double x : { 0.09, 0.125, -0.09, -0.125 })
                    expectContinuous (sidesAt (shaper, x), x > 0 ? "positive crossover" : "negative crossover");

                // Both tables sample one curve, so the blend is no detour: fine and coarse agree in it.
                for (double x = 0.09; x <= 0.125; x += 0.005)
                    for (const double sign : { 1.0, -1.0 })
                        EXPECT_NEAR (tableLookup (tables.fine, fineTableRange, sign * x),
                                     tableLookup (tables.coarse, coarseTableRange, sign * x), 1.0e-4)
                            << sign * x;
            }
    }

    /** The two-lane table shape of the band loops gives tableShaper's result bit for bit in each lane,
        whichever region (fine table, blend, coarse table, beyond it, non-finite) the other lane is in. */
    TEST (TableShaper, BothLanesGiveTheScalarResultBitForBitInEveryPairOfRegions)
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        const double xs[] = { 0.0,
                              -0.0,
                              1.0e-300,
                              0.001,
                              -0.0537,
                              0.0899999,
                              0.09,
                              0.1,
                              -0.11,
                              0.124999,
                              0.125,
                              -0.125,
                              0.5,
                              -0.97,
                              1.2499,
                              1.25,
                              -1.25,
                              1.3,
                              -40.0,
                              1.0e300,
                              inf,
                              -inf,
                              std::numeric_limits<double>::quiet_NaN(),
                              0.0703125 };
        for (const auto colour : tableColours)
            for (int depth = 0; depth < shaperTableDepths; ++depth)
            {
                SCOPED_TRACE (::testing::Message() << colourName (colour) << " depth " << depth);
                const TableShape shape { shaperTablesFor (colour, depth) };
                for (const auto a : xs)
                    for (const auto b : xs)
                    {
                        const auto lanes = shape (DoublePair::of (a, b));
                        EXPECT_EQ (lanes.low(), shape (a)) << a << " beside " << b;
                        EXPECT_EQ (lanes.high(), shape (b)) << b << " beside " << a;
                    }
            }
    }

    TEST (TableLookup, NonFiniteInputGivesZero)
    {
        const auto* p = warmCoarseTables[0];
        for (const double x : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity() })
        {
            EXPECT_EQ (tableLookup (p, coarseTableRange, x), 0.0);
            EXPECT_EQ (tableShaper (warmFineTables[0], p, x), 0.0);
        }
    }

    TEST (SaturationCharacters, SmallSignalGainIsTheTrimAndZeroMapsToZero)
    {
        struct Case
        {
            int depth;
            double cleanTrimDb, glowTrimDb;
        };
        for (const auto& c :
             { Case { 0, 6.49, 6.34 }, Case { 1, 6.49 + 3.06, 6.34 + 2.32 }, Case { 2, 6.49 + 3.59, 6.34 + 1.6 } })
        {
            SCOPED_TRACE (::testing::Message() << "depth " << c.depth);
            const CleanShape clean (satModeParams (c.depth));
            const GlowShape glow (satModeParams (c.depth));
            constexpr double tiny = 1.0e-7;

            EXPECT_EQ (clean (0.0), 0.0);
            EXPECT_NEAR (glow (0.0), 0.0, 1.0e-16);
            EXPECT_NEAR (clean (tiny) / tiny, std::pow (10.0, c.cleanTrimDb / 20.0), 1.0e-6);
            EXPECT_NEAR ((glow (tiny) - glow (-tiny)) / (2.0 * tiny), std::pow (10.0, c.glowTrimDb / 20.0), 1.0e-6);

            // Clean is symmetric; Glow's bias bends its two halves differently.
            EXPECT_DOUBLE_EQ (clean (-0.3), -clean (0.3));
            EXPECT_GT (std::abs (glow (0.3) + glow (-0.3)), 1.0e-3);
        }
        EXPECT_NEAR (std::pow (10.0, 6.49 / 20.0), 2.111, 5.0e-4);
    }

    /** Silk at 48 kHz on a 1 kHz sine of `amplitude` starting from silence: the largest output over the
        first second, and over its last half (settled). */
    std::pair<double, double> silkPeaks (int depth, double amplitude)
    {
        constexpr double fs = 48000.0;
        const auto coefficients = SilkCoefficients::make (fs, satModeParams (depth));
        SilkState state;
        double peak = 0.0, settledPeak = 0.0;
        for (int k = 0; k < 48000; ++k)
        {
            const auto out =
                std::abs (state.process (amplitude * std::sin (2.0 * M_PI * 1000.0 * k / fs), coefficients));
            peak = std::max (peak, out);
            if (k >= 24000)
                settledPeak = std::max (settledPeak, out);
        }
        return { peak, settledPeak };
    }

    TEST (SilkChain, SmallSignalsGetTheInputGainAndNothingPassesTheCeilingOverScale)
    {
        for (int depth = 0; depth < satDepthCount; ++depth)
        {
            SCOPED_TRACE (::testing::Message() << "depth " << depth);
            const auto& mode = satModeParams (depth);
            const auto inputGain = std::pow (10.0, mode.silkInputDb / 20.0);

            // Well below the compressor's threshold (-25.3 dBFS); the 6 kHz lowpass and the 28.7 Hz DC
            // blocker leave 1 kHz within 0.1 %, sampling the peak costs up to 0.2 %.
            constexpr double small = 1.0e-3;
            EXPECT_NEAR (silkPeaks (depth, small).second / small, inputGain, 0.005 * inputGain);

            // A loud burst hits the limiter before the envelope catches up, so the limited signal reaches
            // its ceiling 0.7115 / s (0.535 at "Mid", 0.375 at "Deep"). After it, the DC blocker sags by up
            // to 8.6 % of the ceiling per 1 kHz half cycle and the lowpass overshoots a full-swing edge by
            // 4.3 % of its height (twice the ceiling): up to about 17 % above the ceiling. Once the 4:1
            // compressor has caught up, the level sits below that.
            const auto ceiling = 0.7114831619354971 / mode.silkScale;
            const auto [peak, settled] = silkPeaks (depth, 20.0);
            EXPECT_GT (peak, 0.97 * ceiling);
            EXPECT_LT (peak, 1.18 * ceiling);
            EXPECT_LT (settled, peak);
        }
    }

    /** SilkLanes runs the limiter in logarithms; SilkState::process takes the direct form with the C
        library's exp and log. Fed the same signal, from samples far below the compressor's threshold to
        ones far beyond anything float audio holds (where the direct form's intermediate power is huge),
        the two must agree to far below float precision, and the lanes must give finite values only, with
        nothing denormal. */
    TEST (SilkChain, LanesFollowTheDirectFormFromTinyToHugeSamples)
    {
        constexpr double fs = 384000.0;
        constexpr int frames = 4000;
        for (int depth = 0; depth < satDepthCount; ++depth)
            for (const double amplitude : { 1.0e-290, 1.0e-9, 0.01, 0.3, 3.0, 1.0e6, 1.0e30, 1.0e120 })
            {
                SCOPED_TRACE (::testing::Message() << "depth " << depth << ", amplitude " << amplitude);
                const auto c = SilkCoefficients::make (fs, satModeParams (depth));
                std::vector<double> input ((size_t) (2 * frames)), lanesOut (input.size());
                for (int k = 0; k < frames; ++k)
                {
                    // A swell, so the compressor switches in and out, on a tone, with the right channel
                    // quieter and of the other sign.
                    const auto swell = 0.5 + 0.5 * std::sin (2.0 * M_PI * 40.0 * k / fs);
                    input[(size_t) (2 * k)] = amplitude * swell * std::sin (2.0 * M_PI * 2000.0 * k / fs);
                    input[(size_t) (2 * k + 1)] = -0.3 * input[(size_t) (2 * k)];
                }

                std::array<SilkState, 2> states {};
                auto lanes = SilkLanes::load (states, 2);
                lanes.run (input.data(), lanesOut.data(), frames, c);

                double worst = 0.0, peak = 0.0;
                for (int k = 0; k < 2 * frames; ++k)
                {
                    const auto expected = states[(size_t) (k & 1)].process (input[(size_t) k], c);
                    const auto got = lanesOut[(size_t) k];
                    ASSERT_TRUE (std::isfinite (got)) << "sample " << k;
                    EXPECT_FALSE (got != 0.0 && std::abs (got) < std::numeric_limits<double>::min()) << k;
                    worst = std::max (worst, std::abs (got - expected));
                    peak = std::max (peak, std::abs (expected));
                }
                EXPECT_LE (worst, 1.0e-12 * std::max (peak, 1.0e-300)) << "peak " << peak;
            }
    }

} // namespace
} // namespace corvo
