/*
 * Tests designBiquad across its int type codes, the frequency clamp, designSectionAt and
 * cascadeResponse. Codes 0 to 5 give peak, low shelf, high shelf, highpass, lowpass and notch, as
 * the cases show. Codes 6 to 20 write a default record, and other codes leave the record as it
 * was. designSectionAt clamps frequency and Q before designing into one slot and keeps that slot's
 * state. cascadeResponse multiplies only the first count sections.
 */
#include "DesignTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace corvo::design
{
namespace
{
    using testing::sectionDb;

    // Every case here is designed and measured at 48 kHz.
    constexpr double fs48 = 48000.0;

    // One row per level check: a single section designed with type, frequency, gain and q, then
    // measured at evalHz.
    struct LevelCase
    {
        const char* what;
        int type;
        double frequency;
        double gainDb;
        double q;
        double evalHz;
        double expectedDb;
        double toleranceDb;
    };

    // GoogleTest finds this through the parameter type, so failure messages print the case label
    // rather than the struct's raw bytes.
    void PrintTo (const LevelCase& c, std::ostream* os)
    {
        *os << c.what;
    }

    // Empty fixture; it only carries the LevelCase parameter.
    class DesignBiquadLevels : public ::testing::TestWithParam<LevelCase>
    {
    };

    TEST_P (DesignBiquadLevels, MatchesTheAnalogueShapeAtTheChosenFrequencies)
    {
        const auto& c = GetParam();
        BiquadSection section;
        // Each case designs a single section, so sectionDb needs no cascade.
        designBiquad (c.type, c.frequency, c.gainDb, c.q, fs48, section);
        EXPECT_NEAR (sectionDb (section, c.evalHz, fs48), c.expectedDb, c.toleranceDb) << c.what;
    }

    // Resonance rows follow 20 log10 Q: Q = 4 gives 12.0412 dB and Q = 2 gives 6.0206 dB. Shelves
    // use Q 0.3 and 9 to show that Q has no effect.
    INSTANTIATE_TEST_SUITE_P (
        ChosenFrequencies, DesignBiquadLevels,
        ::testing::Values (
            // Matched peak +6 dB, Q 1 at 1 kHz: exactly the gain at the centre, the analogue bell elsewhere
            // and no cramping towards Nyquist.
            LevelCase { "peak centre", 0, 1000.0, 6.0, 1.0, 1000.0, 6.0, 1e-9 },
            LevelCase { "peak octave below", 0, 1000.0, 6.0, 1.0, 500.0, 1.884, 0.001 },
            LevelCase { "peak octave above", 0, 1000.0, 6.0, 1.0, 2000.0, 1.884, 0.001 },
            LevelCase { "peak at 20 kHz", 0, 1000.0, 6.0, 1.0, 20000.0, 0.02, 0.005 },
            LevelCase { "peak at 0 Hz", 0, 1000.0, 6.0, 1.0, 0.0, 0.0, 1e-9 },
            LevelCase { "peak cut centre", 0, 3000.0, -9.0, 2.0, 3000.0, -9.0, 1e-9 },
            // Matched highpass, Butterworth Q.
            LevelCase { "highpass corner", 3, 1000.0, 0.0, 0.7071, 1000.0, -3.01, 0.005 },
            LevelCase { "highpass octave below", 3, 1000.0, 0.0, 0.7071, 500.0, -12.3, 0.05 },
            LevelCase { "highpass octave above", 3, 1000.0, 0.0, 0.7071, 2000.0, -0.26, 0.005 },
            LevelCase { "highpass resonance is Q", 3, 2000.0, 0.0, 4.0, 2000.0, 12.0412, 1e-3 },
            // Matched lowpass: |H| = Q at the corner, unity at 0 Hz.
            LevelCase { "lowpass corner", 4, 5000.0, 0.0, 0.7071, 5000.0, -3.01, 0.005 },
            LevelCase { "lowpass 0 Hz", 4, 5000.0, 0.0, 0.7071, 0.0, 0.0, 1e-9 },
            LevelCase { "lowpass resonance is Q", 4, 10000.0, 0.0, 2.0, 10000.0, 6.0206, 1e-3 },
            // Matched shelves, +6 dB at 1 kHz: half the gain at the corner, Q unused.
            LevelCase { "low shelf octave below", 1, 1000.0, 6.0, 0.3, 500.0, 5.624, 0.001 },
            LevelCase { "low shelf corner", 1, 1000.0, 6.0, 0.3, 1000.0, 3.0, 0.001 },
            LevelCase { "low shelf octave above", 1, 1000.0, 6.0, 0.3, 2000.0, 0.376, 0.001 },
            LevelCase { "low shelf 0 Hz", 1, 1000.0, 6.0, 0.3, 0.0, 6.0, 1e-9 },
            LevelCase { "high shelf octave below", 2, 1000.0, 6.0, 9.0, 500.0, 0.376, 0.001 },
            LevelCase { "high shelf corner", 2, 1000.0, 6.0, 9.0, 1000.0, 3.0, 0.001 },
            LevelCase { "high shelf octave above", 2, 1000.0, 6.0, 9.0, 2000.0, 5.624, 0.001 },
            LevelCase { "high shelf 0 Hz", 2, 1000.0, 6.0, 9.0, 0.0, 0.0, 1e-9 },
            // Bilinear notch: a true zero at the centre, unity far away.
            LevelCase { "notch far below", 5, 1000.0, 12.0, 2.0, 10.0, 0.0, 0.001 }),
        [] (const ::testing::TestParamInfo<LevelCase>& p)
        {
            // GoogleTest names may only hold letters, digits and underscores, so the spaces in
            // each label become underscores.
            std::string name = p.param.what;
            for (auto& ch : name)
                if (ch == ' ')
                    ch = '_';
            return name;
        });

    TEST (DesignBiquad, NotchPlacesItsZeroOnTheCentreFrequency)
    {
        BiquadSection section;
        // Code 5 is the notch; its zero at 1 kHz must drop below -200 dB.
        designBiquad (5, 1000.0, 0.0, 2.0, fs48, section);
        EXPECT_LT (sectionDb (section, 1000.0, fs48), -200.0);
        // At DC the notch is exactly unity, to 1e-12.
        EXPECT_NEAR (sectionDb (section, 0.0, fs48), 0.0, 1e-12);
    }

    TEST (DesignBiquad, ZeroGainShelvesAreFlatWithinTheNudge)
    {
        // 0 dB is designed as G = 1.00001, i.e. at most 20 log10 (1.00001) = 0.0000869 dB.
        for (const int type : { 1, 2 })
        {
            BiquadSection section;
            // Codes 1 and 2 are the low and high shelves, designed at 0 dB.
            designBiquad (type, 800.0, 0.0, 0.7071, fs48, section);
            for (const double f : { 0.0, 20.0, 400.0, 800.0, 1600.0, 12000.0, 23900.0 })
            {
                const double level = sectionDb (section, f, fs48);
                // A finite level shows that the nudged gain avoids any degenerate division at 0
                // dB.
                ASSERT_TRUE (std::isfinite (level)) << type << " " << f;
                EXPECT_LE (std::abs (level), 0.0000869) << type << " " << f;
            }
        }
    }

    TEST (DesignBiquad, PassThroughCodesWriteAFreshRecordIncludingState)
    {
        // Codes 6 to 20 are valid but design no filter. They overwrite even the sentinel's running
        // state with a default BiquadSection.
        for (int type = 6; type <= 20; ++type)
        {
            auto section = testing::sentinelSection();
            designBiquad (type, 1000.0, 6.0, 1.0, fs48, section);
            EXPECT_TRUE (testing::sameValues (section, BiquadSection {})) << type;
        }
    }

    TEST (DesignBiquad, UnknownCodesLeaveTheRecordUntouched)
    {
        // Codes below 0 or above 20 must leave every field of the sentinel as it was.
        for (const int type : { -100, -1, 21, 22, 1000 })
        {
            auto section = testing::sentinelSection();
            designBiquad (type, 1000.0, 6.0, 1.0, fs48, section);
            EXPECT_TRUE (testing::sameValues (section, testing::sentinelSection())) << type;
        }
    }

    TEST (ClampDesignFrequency, KeepsTheFrequencyBetween20HzAnd049Fs)
    {
        // Anything below 20 Hz, negative values included, becomes 20 Hz.
        EXPECT_EQ (clampDesignFrequency (5.0, fs48), 20.0);
        EXPECT_EQ (clampDesignFrequency (-3.0, fs48), 20.0);
        EXPECT_EQ (clampDesignFrequency (20.0, fs48), 20.0);
        EXPECT_EQ (clampDesignFrequency (1234.5, fs48), 1234.5);
        // The ceiling is 0.49 fs: 0.49 * 48000 = 23520 and 0.49 * 44100 = 21609.
        EXPECT_DOUBLE_EQ (clampDesignFrequency (30000.0, fs48), 23520.0);
        EXPECT_DOUBLE_EQ (clampDesignFrequency (30000.0, 44100.0), 21609.0);
    }

    struct ClampCase
    {
        double frequency;
        double q;
        double designedFrequency;
        double designedQ;
    };

    TEST (DesignSectionAt, ClampsFrequencyAndQThenKeepsTheSlotState)
    {
        // Frequency clamps to 20 Hz to 0.49 fs and Q to 0.1 to 40. The last row is in range and
        // passes through unchanged.
        const ClampCase cases[] = {
            { 5.0, 1.0, 20.0, 1.0 },         { 30000.0, 1.0, 23520.0, 1.0 }, { 1000.0, 0.01, 1000.0, 0.1 },
            { 1000.0, 100.0, 1000.0, 40.0 }, { 2500.0, 3.0, 2500.0, 3.0 },
        };

        for (const auto& c : cases)
        {
            SectionCascade cascade;
            cascade.sections[3] = testing::sentinelSection();
            // Designs code 0, the peak, at 5 dB into slot 3 of the cascade.
            designSectionAt (cascade, 3, 0, c.frequency, 5.0, c.q, fs48);

            BiquadSection expected;
            designBiquad (0, c.designedFrequency, 5.0, c.designedQ, fs48, expected);
            // The reference gets the sentinel's state back, because designSectionAt keeps the
            // slot's s1 and s2.
            expected.s1 = 3.0;
            expected.s2 = -4.0;
            EXPECT_TRUE (testing::sameValues (cascade.sections[3], expected)) << c.frequency << " " << c.q;
            // The neighbouring slots stay default, so only the addressed slot is written.
            EXPECT_TRUE (testing::sameValues (cascade.sections[2], BiquadSection {}));
            EXPECT_TRUE (testing::sameValues (cascade.sections[4], BiquadSection {}));
        }
    }

    TEST (DesignSectionAt, UnknownCodeWritesPassThroughCoefficients)
    {
        SectionCascade cascade;
        cascade.sections[0] = testing::sentinelSection();
        // Unlike designBiquad, designSectionAt given code 42 writes wire coefficients instead of
        // leaving the slot as it was, and still keeps its state.
        designSectionAt (cascade, 0, 42, 1000.0, 5.0, 1.0, fs48);
        const BiquadSection expected { 1.0, 0.0, 0.0, 0.0, 0.0, 3.0, -4.0 };
        // The expected state values are the sentinel's.
        EXPECT_TRUE (testing::sameValues (cascade.sections[0], expected));
    }

    TEST (CascadeResponse, EmptyCascadeIsUnityEverywhere)
    {
        SectionCascade cascade;
        cascade.sections[0] = testing::sentinelSection();
        for (const double f : { 0.0, 100.0, 12345.0, 24000.0 })
        {
            // With a count of zero, the sentinel in slot 0 is ignored and the result is exactly 1
            // + 0i.
            const auto h = cascadeResponse (cascade, 0, f, fs48);
            EXPECT_EQ (h.real(), 1.0);
            EXPECT_EQ (h.imag(), 0.0);
        }
    }

    TEST (CascadeResponse, IsTheProductOfTheSectionsAndUsesOnlyTheCount)
    {
        SectionCascade cascade;
        designBiquad (0, 1000.0, 6.0, 1.0, fs48, cascade.sections[0]);
        designBiquad (3, 200.0, 0.0, 0.7071, fs48, cascade.sections[1]);
        // The lowpass in slot 2 is designed but never counted, because the cascade is measured
        // with a count of 2.
        designBiquad (4, 9000.0, 0.0, 0.7071, fs48, cascade.sections[2]);

        SectionCascade first, second;
        first.sections[0] = cascade.sections[0];
        second.sections[0] = cascade.sections[1];

        for (const double f : { 50.0, 1000.0, 7000.0 })
        {
            // The product of the two single-section responses is the reference for the two-section
            // cascade.
            const auto product = cascadeResponse (first, 1, f, fs48) * cascadeResponse (second, 1, f, fs48);
            const auto both = cascadeResponse (cascade, 2, f, fs48);
            EXPECT_NEAR (both.real(), product.real(), 1e-12);
            EXPECT_NEAR (both.imag(), product.imag(), 1e-12);
        }
    }

    TEST (CascadeResponse, ZeroDenominatorGivesNaNParts)
    {
        // Poles on the unit circle at 0 Hz: 1 - 2 z^-1 + z^-2 vanishes at z = 1.
        SectionCascade cascade;
        // Fields in order b0, b1, b2, a1, a2, s1, s2, so a1 = -2 and a2 = 1 give the double pole
        // at z = 1.
        cascade.sections[0] = { 1.0, 0.0, 0.0, -2.0, 1.0, 0.0, 0.0 };
        const auto h = cascadeResponse (cascade, 1, 0.0, fs48);
        // The response reports NaN in both parts rather than a large finite value.
        EXPECT_TRUE (std::isnan (h.real()));
        EXPECT_TRUE (std::isnan (h.imag()));
    }
} // namespace
} // namespace corvo::design
