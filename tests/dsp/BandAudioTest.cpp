#include "BandBankFixture.h"

#include <cmath>
#include <ostream>
#include <tuple>
#include <vector>

namespace corvo
{
namespace
{
    using namespace corvo::testing;
    namespace BandType = design::BandType;
    namespace Slope = design::Slope;

    constexpr int band = 9;

    //==============================================================================
    /** A control moved on a +12 dB bell at 1 kHz while a 1 kHz sine plays through it. */
    struct MoveCase
    {
        const char* what;
        double highestGainDb; ///< the most the bell can lift the sine during the move
        void (*move) (FilterTestParameters&, double seconds);
    };

    void PrintTo (const MoveCase& c, std::ostream* os)
    {
        *os << c.what;
    }

    /** How far beyond the sine's own largest step the output may go with a given block size.
        Coefficients step once per block and a TDF-II section rings a little after each step: up to
        1 % beyond the sine's step with blocks of 256 or fewer, up to 23 % with 512 and 1024. A cleared
        state or any other discontinuity gives 4 to 6 times the sine's step, so both bounds catch it. */
    double allowance (int blockSize)
    {
        return blockSize <= 256 ? 1.05 : 1.35;
    }

    class BandMoves : public BandBankFixture, public ::testing::WithParamInterface<std::tuple<MoveCase, int>>
    {
    };

    TEST_P (BandMoves, NoStepIsLargerThanTheSinesOwn)
    {
        const auto& [c, blockSize] = GetParam();
        constexpr double sineHz = 1000.0;
        constexpr double amplitude = 0.5;
        constexpr double seconds = 2.0;

        setBand (band, BandType::bell, 1000.0f, 12.0f, 1.0f);
        c.move (params, 0.0);
        prepare();

        const auto total = (int) (seconds * fs);
        std::vector<double> block ((size_t) blockSize);
        double previous = 0.0, largestStep = 0.0;

        for (int start = 0; start < total; start += blockSize)
        {
            c.move (params, start / fs);
            bank->updateBandFilters (params.pointers(), context, blockSize);

            for (int n = 0; n < blockSize; ++n)
                block[(size_t) n] = amplitude * std::sin (twoPi * sineHz * (start + n) / fs);
            runCascade (bank->cascade (band, 0), block.data(), blockSize);

            for (const auto y : block)
            {
                // The first samples are the band starting up from silence, not a move.
                if (start > 0)
                    largestStep = std::max (largestStep, std::abs (y - previous));
                previous = y;
            }
        }

        // The largest sample-to-sample step of the sine at the most the bell can lift it.
        const auto sineStep = 2.0 * amplitude * std::sin (twoPi * sineHz / fs / 2.0);
        const auto bound = sineStep * std::pow (10.0, c.highestGainDb / 20.0);
        EXPECT_LT (largestStep, bound * allowance (blockSize))
            << "largest step " << largestStep << ", the sine's own " << bound;
    }

    /** 0 to 1 over the two seconds. */
    double progress (double seconds)
    {
        return std::min (seconds / 2.0, 1.0);
    }

    /** Alternates between two values every quarter of a second. */
    float alternate (double seconds, float first, float second)
    {
        return std::fmod (seconds, 0.5) < 0.25 ? first : second;
    }

    const MoveCase moves[] {
        { "frequency swept up 20 Hz to 20 kHz", 12.0,
          [] (FilterTestParameters& p, double at)
          { p.setBand (band, "freq", (float) (20.0 * std::pow (1000.0, progress (at)))); } },
        { "frequency swept down 20 kHz to 20 Hz", 12.0,
          [] (FilterTestParameters& p, double at)
          { p.setBand (band, "freq", (float) (20000.0 * std::pow (0.001, progress (at)))); } },
        { "gain swept -18 to +18 dB", 18.0,
          [] (FilterTestParameters& p, double at)
          { p.setBand (band, "gain", (float) (-18.0 + 36.0 * progress (at))); } },
        { "Q swept 0.1 to 80", 12.0,
          [] (FilterTestParameters& p, double at)
          { p.setBand (band, "q", (float) (0.1 * std::pow (800.0, progress (at)))); } },
        { "gain jumping between -18 and +18 dB", 18.0,
          [] (FilterTestParameters& p, double at) { p.setBand (band, "gain", alternate (at, -18.0f, 18.0f)); } },
        { "frequency jumping between 100 Hz and 1 kHz", 12.0,
          [] (FilterTestParameters& p, double at) { p.setBand (band, "freq", alternate (at, 100.0f, 1000.0f)); } },
        { "switched on and off", 12.0,
          [] (FilterTestParameters& p, double at) { p.setBand (band, "on", alternate (at, 1.0f, 0.0f)); } },
        { "amount jumping between 0 and 150 %", 18.0,
          [] (FilterTestParameters& p, double at) { p.set ("amount", alternate (at, 0.0f, 150.0f)); } },
    };

    INSTANTIATE_TEST_SUITE_P (ControlMoves, BandMoves,
                              ::testing::Combine (::testing::ValuesIn (moves), ::testing::Values (64, 256, 512, 1024)));

    //==============================================================================
    class BandAudio : public BandBankFixture
    {
    };

    TEST_F (BandAudio, TheMeasuredResponseOfTheRunningBandsIsTheirDesignedResponse)
    {
        setBand (0, BandType::lowCut, 60.0f, 0.0f, 0.7071f, Slope::db24);
        setBand (3, BandType::bell, 1000.0f, 6.0f, 2.0f, Slope::db48);
        setBand (7, BandType::notch, 3000.0f, 0.0f, 8.0f);
        setBand (12, BandType::highShelf, 6000.0f, -4.0f, 0.7071f);
        setBand (20, BandType::punchBell, 250.0f, 3.0f, 1.0f);
        params.set ("amount", 150.0f);
        prepare();
        settle();

        StereoCascadeList list;
        for (int j = 0; j < NB; ++j)
            if (bank->sectionCount (j) > 0)
                list.add (bank->cascade (j, 0), bank->cascade (j, 1));
        ASSERT_EQ (list.count, 5);

        constexpr int length = 1 << 16;
        auto left = impulse (length);
        auto right = impulse (length);
        for (auto& x : right)
            x *= -0.5;
        runBandCascades (list, left.data(), right.data(), length);

        for (const double f : { 25.0, 60.0, 250.0, 1000.0, 2900.0, 3000.0, 6000.0, 18000.0 })
        {
            std::complex<double> designed { 1.0 };
            for (int j = 0; j < NB; ++j)
                designed *= design::cascadeResponse (bank->cascade (j, 0), bank->sectionCount (j), f, fs);

            EXPECT_LT (std::abs (measuredResponse (left, f, fs) - designed), 1e-9 * std::abs (designed) + 1e-12)
                << f << " Hz";
            EXPECT_LT (std::abs (measuredResponse (right, f, fs) + 0.5 * designed), 1e-9 * std::abs (designed) + 1e-12)
                << f << " Hz";
        }
    }

} // namespace
} // namespace corvo
