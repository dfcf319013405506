/*
 * Tests the bell designs at every slope: section counts, flatness at DC and Nyquist with the full
 * gain at the mapped centre, stability, pairing of prototype roots into quadratic sections, the
 * tiny-gain pass-through, and the analog prototypes the steep bells start from. mappedCentre
 * recovers the centre from the F value of steepBellEdges, the point the lowpass-to-bandpass
 * mapping sends the prototype's 0 to. The centre check therefore targets that frequency rather
 * than f itself.
 */
#include "BandDesign.h"
#include "BellPrototypes.h"
#include "DesignTestHelpers.h"
#include "MathConstants.h"
#include "PhiForm.h"
#include "SteepBell.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvo::design
{
namespace
{
    using testing::cascadeDb;

    // db6 and db12 are left out; a test below shows that db6 gives the same section as db12.
    const int steepSlopes[] = { Slope::db24, Slope::db48, Slope::db18, Slope::db30,
                                Slope::db36, Slope::db72, Slope::db96, Slope::brickwall };

    /** The frequency the prototype's 0 maps to: the band centre of the lowpass-to-bandpass mapping. */
    double mappedCentre (double f, double q, double fs)
    {
        // F is used as the cosine of the centre angle, so acos(F) in radians per sample times fs /
        // 2π gives hertz.
        return std::acos (detail::steepBellEdges (f, q, fs).F) * fs / (2.0 * pi);
    }

    TEST (SteepBell, SectionCountFollowsTheSlope)
    {
        // These counts differ from the shelf counts only at slope index 4, where a bell uses three
        // sections and a shelf two.
        const int expected[Slope::count] = { 1, 2, 4, 1, 3, 3, 3, 6, 8, 8 };
        for (int slope = 0; slope < Slope::count; ++slope)
        {
            SectionCascade cascade;
            EXPECT_EQ (designBand (cascade, 1000.0, 6.0, 1.0, BandType::bell, slope, 48000.0), expected[slope])
                << slope;
        }
    }

    TEST (SteepBell, IsFlatAtBothEndsAndReachesTheGainAtItsCentre)
    {
        // 3 rates × 8 slopes × 8 gains × 4 Qs × 3 frequencies gives 2304 designs, each held to
        // 1e-6 dB at DC, at Nyquist and at the centre.
        for (const double fs : { 44100.0, 48000.0, 96000.0 })
            for (const int slope : steepSlopes)
                for (const double g : { -42.0, -24.0, -12.0, -3.0, 0.5, 6.0, 18.0, 42.0 })
                    for (const double q : { 0.3, 0.7071, 4.0, 20.0 })
                        for (const double f : { 50.0, 1000.0, 12000.0 })
                        {
                            SectionCascade cascade;
                            const int n = designBand (cascade, f, g, q, BandType::bell, slope, fs);
                            // The Message is built once and names the combination in every failure
                            // in the loop body.
                            const auto where = ::testing::Message() << "fs " << fs << " slope " << slope << " g " << g
                                                                    << " q " << q << " f " << f;
                            EXPECT_NEAR (cascadeDb (cascade, n, 0.0, fs), 0.0, 1e-6) << where;
                            EXPECT_NEAR (cascadeDb (cascade, n, 0.5 * fs, fs), 0.0, 1e-6) << where;
                            EXPECT_NEAR (cascadeDb (cascade, n, mappedCentre (f, q, fs), fs), g, 1e-6) << where;
                            for (int i = 0; i < n; ++i)
                                EXPECT_TRUE (passesStabilityTest (cascade.sections[(size_t) i])) << where;
                        }
    }

    TEST (SteepBell, EighteenDbCutPairsRealRootsOnlyWithRealRoots)
    {
        // Joining a real root with a complex one here once gave -0.82 dB at the centre and +11.4 dB at
        // Nyquist.
        SectionCascade cascade;
        // The 18 dB/oct cut uses three sections, which must reach -12 dB at 1 kHz within 0.01 dB
        // and stay flat at Nyquist.
        const int n = designBand (cascade, 1000.0, -12.0, 0.7071, BandType::bell, Slope::db18, 48000.0);
        ASSERT_EQ (n, 3);
        EXPECT_NEAR (cascadeDb (cascade, n, 1000.0, 48000.0), -12.0, 0.01);
        EXPECT_NEAR (cascadeDb (cascade, n, 24000.0, 48000.0), 0.0, 1e-6);
    }

    TEST (SteepBell, PairingKeepsRealAndComplexRootsApart)
    {
        // The first real root lies closer to the complex pair than to the other real root.
        std::array<std::complex<double>, detail::maxBellPlaneRoots> roots {};
        // 0.5 lies about 0.11 from the complex pair and 1.4 from -0.9, so pairing each root with
        // its nearest neighbour would put a real root with a complex one.
        roots[0] = { 0.5, 0.0 };
        roots[1] = { 0.55, 0.1 };
        roots[2] = { 0.55, -0.1 };
        roots[3] = { -0.9, 0.0 };

        std::array<detail::RootPair, detail::maxBellPlaneRoots / 2> pairs {};
        ASSERT_EQ (detail::pairRoots (roots, 4, pairs), 2);
        // A pair is stored as the sum and product of its two roots: the conjugates 0.55 ± 0.1i
        // give 1.1 and 0.3125, and the real roots 0.5 and -0.9 give -0.4 and -0.45.
        EXPECT_NEAR (pairs[0].sum, 1.1, 1e-15);
        EXPECT_NEAR (pairs[0].product, 0.55 * 0.55 + 0.01, 1e-15);
        EXPECT_NEAR (pairs[1].sum, -0.4, 1e-15);
        EXPECT_NEAR (pairs[1].product, -0.45, 1e-15);
    }

    TEST (SteepBell, TinyGainsGivePassThroughSections)
    {
        SectionCascade cascade;
        for (auto& s : cascade.sections)
            s = testing::sentinelSection();

        // 5e-11 dB is below the 1e-10 bell threshold. Six sections become pass-through while
        // keeping their last two fields, and section 6 keeps the whole sentinel, so nothing past
        // the returned count is written.
        ASSERT_EQ (designBand (cascade, 1000.0, 5e-11, 1.0, BandType::bell, Slope::db72, 48000.0), 6);
        const BiquadSection expected { 1.0, 0.0, 0.0, 0.0, 0.0, 3.0, -4.0 };
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE (testing::sameValues (cascade.sections[(size_t) i], expected)) << i;
        EXPECT_TRUE (testing::sameValues (cascade.sections[6], testing::sentinelSection()));
    }

    TEST (SteepBell, SixDbPerOctaveBellIsTheTwelveDbPerOctaveBell)
    {
        for (const double g : { -7.0, 7.0 })
        {
            SectionCascade six, twelve;
            ASSERT_EQ (designBand (six, 2500.0, g, 2.0, BandType::bell, Slope::db6, 48000.0), 1);
            ASSERT_EQ (designBand (twelve, 2500.0, g, 2.0, BandType::bell, Slope::db12, 48000.0), 1);
            EXPECT_TRUE (testing::sameValues (six.sections[0], twelve.sections[0]));
        }
    }

    TEST (SteepBell, SteeperSlopesFallFasterOutsideTheBand)
    {
        double previous = 0.0;
        // With +12 dB at 1 kHz and q 2, the level one octave up at 2 kHz must drop with each
        // steeper slope; the db12 value only seeds the comparison.
        for (const int slope : { Slope::db12, Slope::db24, Slope::db48, Slope::db96 })
        {
            SectionCascade cascade;
            const int n = designBand (cascade, 1000.0, 12.0, 2.0, BandType::bell, slope, 48000.0);
            const double skirt = cascadeDb (cascade, n, 2000.0, 48000.0);
            if (slope != Slope::db12)
            {
                EXPECT_LT (skirt, previous) << slope;
            }
            previous = skirt;
        }
    }

    TEST (BellPrototypes, FittedPrototypesHoldTheGainAtZero)
    {
        for (const bool thirty : { false, true })
            for (const double g : { -50.0, -42.0, -7.5, -0.05, 0.05, 0.1, 1.0, 4.2, 12.0, 41.0, 42.0, 50.0 })
            {
                // The fitted third-order prototype's DC gain, the product of zero-over-pole ratios
                // at s = 0, must equal g within 1e-9 dB even at ±50 dB, and every pole must lie in
                // the left half plane.
                const auto p = detail::fittedThirdOrderPrototype (thirty, g);
                ASSERT_EQ (p.count, 3);
                std::complex<double> h = 1.0;
                for (int i = 0; i < 3; ++i)
                {
                    h *= p.zeros[(size_t) i] / p.poles[(size_t) i];
                    EXPECT_LT (p.poles[(size_t) i].real(), 0.0) << g;
                }
                EXPECT_NEAR (20.0 * std::log10 (std::abs (h)), g, 1e-9) << thirty << " " << g;
            }
    }

    TEST (BellPrototypes, ButterworthPrototypesSitOnCirclesInTheLeftHalfPlane)
    {
        for (const int n : { 2, 3, 4, 6, 8 })
        {
            const auto p = detail::butterworthBellPrototype (n, 12.0);
            for (int i = 0; i < n; ++i)
            {
                // Zeros lie on radius 10^(g/40n) and poles on its inverse, so n zero-pole ratios
                // give 10^(g/20) at DC; for g = 12 and n = 2 the radii are about 1.413 and 0.708.
                EXPECT_NEAR (std::abs (p.zeros[(size_t) i]), std::pow (10.0, 12.0 / (40.0 * n)), 1e-12);
                EXPECT_NEAR (std::abs (p.poles[(size_t) i]), std::pow (10.0, -12.0 / (40.0 * n)), 1e-12);
                EXPECT_LT (p.poles[(size_t) i].real(), 0.0);
            }
        }
    }
} // namespace
} // namespace corvo::design
