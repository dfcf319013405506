/*
 * Tests passiveModel and designPassiveSection. They compare the levels of single biquads and of
 * whole sections with analogue figures, and model fields with exact products of table values. They
 * also cover corners held below Nyquist, redesign that keeps filter state, control values out of
 * range or not numbers, and finite, stable designs across a grid of settings, choices and rates.
 * knobs() builds settings from positional arguments, designed() returns a freshly designed
 * section, and levels come from the shared sectionDb and toDb helpers.
 */
#include "PassiveSection.h"
#include "DesignTestHelpers.h"
#include "PassiveLookup.h"
#include "PassiveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace corvo::design
{
namespace
{
    using testing::sectionDb;
    using testing::toDb;

    constexpr double ratesToCheck[] = { 44100.0, 48000.0, 96000.0 };

    // The five knobs come first, in settings order, then the three choices, which default to 0.
    PassiveSettings knobs (double lowBoost, double lowAtten, double highBoost, double bandwidth, double highAtten,
                           int lowFreq = 0, int highFreq = 0, int attenSel = 0)
    {
        PassiveSettings s;
        s.lowBoost = lowBoost;
        s.lowAtten = lowAtten;
        s.highBoost = highBoost;
        s.bandwidth = bandwidth;
        s.highAtten = highAtten;
        s.lowFreq = lowFreq;
        s.highFreq = highFreq;
        s.attenSel = attenSel;
        return s;
    }

    PassiveSection designed (const PassiveSettings& settings, double sampleRate)
    {
        PassiveSection section;
        designPassiveSection (settings, sampleRate, section);
        return section;
    }

    double sectionLevelDb (const PassiveSection& section, double frequency, double sampleRate)
    {
        return toDb (passiveSectionResponse (section, frequency, sampleRate));
    }

    /** |1 - a s / (s + wc)| at s = j wc, the first-order high cut at its own corner. */
    double shelfAtCorner (double amount)
    {
        // At s = j wc, a s / (s + wc) = a j / (1 + j) = a (1 + j) / 2, so 1 minus that is (1 -
        // a/2) - j a/2. For example, amount 1 gives hypot (0.5, 0.5) = 0.7071, about -3.01 dB, and
        // amount 0 gives exactly 1.
        return std::hypot (1.0 - amount / 2.0, amount / 2.0);
    }

    // The b coefficients play no part in the pole test, so the finiteness check is what rejects a
    // non-finite numerator. Using |a1| makes the pole test hold whichever sign convention the
    // denominator uses.
    bool isStable (const BiquadSection& s)
    {
        const double values[] = { s.b0, s.b1, s.b2, s.a1, s.a2 };
        for (auto v : values)
            if (! std::isfinite (v))
                return false;
        // This is the stability triangle for a second-order denominator: a2 < 1 and |a1| < 1 + a2;
        // the |a1| < 2 test follows from those two.
        return std::abs (s.a1) < 2.0 && s.a2 < 1.0 && s.a2 > std::abs (s.a1) - 1.0;
    }

    TEST (PassiveSection, AmplifierConstantsGiveTheirLevels)
    {
        EXPECT_NEAR (toDb (PL_AMP_GAIN), 1.1432, 5e-5);
        EXPECT_NEAR (toDb (1.0 - PL_AMP_A), -0.3618, 5e-5);
    }

    TEST (PassiveSection, AllKnobsAtZeroLeaveOnlyTheAmplifierRollOff)
    {
        // Bandwidth is held at 5, the value that a bandwidth that is not a number reads as in the
        // unusable-values test below.
        for (auto fs : ratesToCheck)
            for (int low = 0; low < PL_LOW_CHOICES; ++low)
                for (int high = 0; high < PL_HIGH_CHOICES; ++high)
                    for (int atten = 0; atten < PL_ATTEN_CHOICES; ++atten)
                    {
                        const auto where = "fs " + std::to_string (fs) + " choices " + std::to_string (low) + " " +
                                           std::to_string (high) + " " + std::to_string (atten);
                        const auto s = designed (knobs (0.0, 0.0, 0.0, 5.0, 0.0, low, high, atten), fs);
                        EXPECT_EQ (s.boostAmount, 0.0) << where;
                        EXPECT_EQ (s.attenAmount, 0.0) << where;

                        // Only channel 0 is checked here; the redesign test shows that every
                        // channel gets the same coefficients.
                        const auto& f = s.channels[0];
                        for (double hz : { 0.0, 100.0, 1000.0, 5000.0, 12000.0, 20000.0 })
                        {
                            EXPECT_NEAR (sectionDb (f.highPeak, hz, fs), 0.0, 1e-9) << where << " at " << hz;
                            EXPECT_NEAR (sectionDb (f.divider, hz, fs), 0.0, 1e-9) << where << " at " << hz;
                            // The whole section must equal the high cut alone, so the boost,
                            // attenuation, peak and divider paths add nothing at these
                            // frequencies.
                            EXPECT_NEAR (sectionLevelDb (s, hz, fs), sectionDb (f.highCut, hz, fs), 1e-9) << where;
                        }
                        // The high cut is the amplifier's shelf alone: 0 dB at 0 Hz, 1 - PL_AMP_A at Nyquist,
                        // the analogue shelf's corner level at its corner.
                        EXPECT_NEAR (sectionDb (f.highCut, 0.0, fs), 0.0, 1e-12) << where;
                        EXPECT_NEAR (sectionDb (f.highCut, fs / 2.0, fs), toDb (1.0 - PL_AMP_A), 1e-9) << where;
                        // Matching the analogue corner level to 1e-9 at PL_AMP_FC shows that the
                        // digital shelf places its corner at that frequency.
                        EXPECT_NEAR (sectionDb (f.highCut, PL_AMP_FC, fs), toDb (shelfAtCorner (PL_AMP_A)), 1e-9)
                            << where;
                    }
    }

    TEST (PassiveSection, FullLowBoostAt20CpsLiftsTheBottomBy16Point65Db)
    {
        const auto m = passiveModel (knobs (10.0, 0.0, 0.0, 5.0, 0.0, 0));
        // Exact equality: the model must hold the table values themselves, not a rounded or
        // refitted figure.
        EXPECT_DOUBLE_EQ (m.boostAmount, 5.803598);
        EXPECT_DOUBLE_EQ (m.boostCornerHz, 12.365);
        EXPECT_EQ (m.attenAmount, 0.0);

        for (auto fs : ratesToCheck)
        {
            const auto s = designed (knobs (10.0, 0.0, 0.0, 5.0, 0.0, 0), fs);
            // The 0 Hz level is 1 + boostAmount = 6.803598, which is 16.65 dB, at every rate.
            EXPECT_NEAR (sectionLevelDb (s, 0.0, fs), toDb (6.803598), 1e-9);
            EXPECT_NEAR (sectionLevelDb (s, 0.0, fs), 16.65, 0.01);
            EXPECT_NEAR (sectionLevelDb (s, 2.0, fs), 16.55, 0.05); // still nearly the full lift at 2 Hz
        }
    }

    TEST (PassiveSection, FullBoostAndAttenAt20CpsApplyTheInteractionFactors)
    {
        const auto m = passiveModel (knobs (10.0, 10.0, 0.0, 5.0, 0.0, 0));
        // With both knobs at 10, each amount and corner is its base table value times an
        // interaction factor, and each product must match to within EXPECT_DOUBLE_EQ's few units
        // in the last place.
        EXPECT_DOUBLE_EQ (m.boostAmount, 5.803598 * 1.059817);
        EXPECT_DOUBLE_EQ (m.boostCornerHz, 12.365 * 0.9706347);
        EXPECT_DOUBLE_EQ (m.attenAmount, 0.9043917 * 1.021678);
        EXPECT_DOUBLE_EQ (m.attenCornerHz, 188.996 * 1.000631);
    }

    TEST (PassiveSection, BoostBelowTheFirstKnobPointTakesThatPointsBandwidthCorrection)
    {
        // The correction is a factor on the boost knob's own lookup, so compare broad over sharp.
        const auto ratio = [] (double boost, double PassiveModel::*field)
        {
            // Comparing broad over sharp at high choice 2 cancels the boost lookup itself and
            // leaves only the bandwidth correction. Boost values below 2.5 must give the 2.5
            // ratio, as PlHighCorr reads its 2.5 point there.
            return passiveModel (knobs (0.0, 0.0, boost, 10.0, 0.0, 0, 2)).*field /
                   (passiveModel (knobs (0.0, 0.0, boost, 0.0, 0.0, 0, 2)).*field);
        };
        for (auto field : { &PassiveModel::peakGainDb, &PassiveModel::peakQ, &PassiveModel::peakCentreHz })
            for (double boost : { 0.5, 1.0, 2.0 })
                EXPECT_DOUBLE_EQ (ratio (boost, field), ratio (2.5, field)) << "boost " << boost;
    }

    struct ClampCase
    {
        const char* what;
        PassiveSettings settings;
        double sampleRate;
        BiquadSection PassiveFilters::*filter;
        double designedAtHz;
        double expectedDb;
    };

    TEST (PassiveSection, CornersBeyondTheirLimitAreDesignedAtTheLimit)
    {
        const auto peakCut = -0.1377934; // divider amount at 16 KCS, boost 10
        // The limit here is 0.45 fs: 19845 Hz at 44.1 kHz and 14400 Hz at 32 kHz. Each filter is
        // read at the frequency it should have been designed at, where it must show its own corner
        // level.
        const ClampCase cases[] = {
            { "20 kHz attenuation corner at 44.1 kHz", knobs (0, 0, 0, 5, 0, 3), 44100.0, &PassiveFilters::attenLowpass,
              0.45 * 44100.0, toDb (std::sqrt (0.5)) },
            { "16 KCS peak at 32 kHz", knobs (0, 0, 10, 0, 0, 0, 6), 32000.0, &PassiveFilters::highPeak, 14400.0,
              20.0695 },
            { "16 KCS divider at 32 kHz", knobs (0, 0, 10, 0, 0, 0, 6), 32000.0, &PassiveFilters::divider, 14400.0,
              -toDb (shelfAtCorner (peakCut)) },
            { "amplifier shelf at 32 kHz", knobs (0, 0, 0, 5, 0), 32000.0, &PassiveFilters::highCut, 14400.0,
              toDb (shelfAtCorner (PL_AMP_A)) },
            // Inside the limit the table's own corner is used.
            { "16 KCS peak at 48 kHz", knobs (0, 0, 10, 0, 0, 0, 6), 48000.0, &PassiveFilters::highPeak, 15391.2,
              20.0695 },
        };
        for (const auto& c : cases)
        {
            const auto s = designed (c.settings, c.sampleRate);
            // The member pointer picks which of channel 0's filters is measured.
            EXPECT_NEAR (sectionDb (s.channels[0].*c.filter, c.designedAtHz, c.sampleRate), c.expectedDb, 1e-9)
                << c.what;
        }
    }

    TEST (PassiveSection, RedesignWritesEveryChannelAndKeepsTheRunningState)
    {
        PassiveSection s;
        for (auto& channel : s.channels)
            for (auto* f : { &channel.boostLowpass, &channel.attenLowpass, &channel.highPeak, &channel.divider,
                             &channel.highCut })
            {
                // Nonzero state values; the design must write coefficients only and leave these
                // untouched.
                f->s1 = 0.125;
                f->s2 = -0.5;
            }

        // In-range knobs and mid-range choices, so that every filter has something to do.
        designPassiveSection (knobs (6.3, 4.1, 7.7, 2.2, 3.3, 2, 4, 1), 48000.0, s);

        const auto& first = s.channels[0];
        for (const auto& channel : s.channels)
        {
            const BiquadSection PassiveFilters::*filters[] = { &PassiveFilters::boostLowpass,
                                                               &PassiveFilters::attenLowpass, &PassiveFilters::highPeak,
                                                               &PassiveFilters::divider, &PassiveFilters::highCut };
            for (auto filter : filters)
            {
                const auto& f = channel.*filter;
                EXPECT_EQ (f.s1, 0.125);
                EXPECT_EQ (f.s2, -0.5);
                // Every channel must match channel 0, as judged by testing::sameValues.
                EXPECT_TRUE (testing::sameValues (f, first.*filter));
                // A b0 of 1 would suggest a pass-through filter, so any other value shows the
                // filter was designed.
                EXPECT_NE (f.b0, 1.0); // every filter was designed, none left at pass-through
            }
        }
        EXPECT_GT (s.boostAmount, 0.0);
        EXPECT_GT (s.attenAmount, 0.0);
    }

    bool sameModel (const PassiveModel& a, const PassiveModel& b)
    {
        // Exact equality with no tolerance, because an input that is read as another must give the
        // identical model.
        return a.boostAmount == b.boostAmount && a.boostCornerHz == b.boostCornerHz && a.attenAmount == b.attenAmount &&
               a.attenCornerHz == b.attenCornerHz && a.peakGainDb == b.peakGainDb && a.peakQ == b.peakQ &&
               a.peakCentreHz == b.peakCentreHz && a.dividerAmount == b.dividerAmount &&
               a.dividerCornerHz == b.dividerCornerHz && a.highAttenAmount == b.highAttenAmount &&
               a.highAttenCornerHz == b.highAttenCornerHz;
    }

    TEST (PassiveSection, UnusableControlValuesReadAsDefaultsOrLimits)
    {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        // Knobs that are not numbers read as 0, except bandwidth, which reads as 5. Negative knobs
        // read as 0, knobs above 10 read as 10, and choices clamp to 0..3, 0..6 and 0..2.
        const struct
        {
            const char* what;
            PassiveSettings given;
            PassiveSettings readAs;
        } cases[] = {
            { "knobs not numbers", knobs (nan, nan, nan, nan, nan, 1, 3, 1), knobs (0, 0, 0, 5, 0, 1, 3, 1) },
            { "negative knobs", knobs (-1, -2, -3, -4, -5, 1, 3, 1), knobs (0, 0, 0, 0, 0, 1, 3, 1) },
            { "knobs above 10", knobs (11, 12, 13, 14, 15, 1, 3, 1), knobs (10, 10, 10, 10, 10, 1, 3, 1) },
            { "choices below range", knobs (5, 5, 5, 5, 5, -1, -7, -2), knobs (5, 5, 5, 5, 5, 0, 0, 0) },
            { "choices above range", knobs (5, 5, 5, 5, 5, 4, 9, 3), knobs (5, 5, 5, 5, 5, 3, 6, 2) },
        };
        for (const auto& c : cases)
            EXPECT_TRUE (sameModel (passiveModel (c.given), passiveModel (c.readAs))) << c.what;
    }

    TEST (PassiveSection, EveryDesignIsFiniteAndStable)
    {
        // Every knob at 0, 3.7 and 10 (3^5 settings) for every choice and rate.
        const double knobValues[] = { 0.0, 3.7, 10.0 };
        // Returns base-3 digit number knob of setting. For example, setting 7 is 21 in base 3, so
        // knob 0 gets 3.7 and knob 1 gets 10.
        const auto knobAt = [&] (int setting, int knob)
        {
            for (int i = 0; i < knob; ++i)
                setting /= 3;
            return knobValues[setting % 3];
        };
        // The grid also covers 22050 and 192000 Hz, beyond the rates the other tests use.
        for (double fs : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
            for (int choices = 0; choices < PL_LOW_CHOICES * PL_HIGH_CHOICES * PL_ATTEN_CHOICES; ++choices)
                for (int setting = 0; setting < 243; ++setting)
                {
                    // choices is read in mixed radix: low choice changes fastest, then high
                    // choice, then atten choice.
                    const auto settings = knobs (knobAt (setting, 0), knobAt (setting, 1), knobAt (setting, 2),
                                                 knobAt (setting, 3), knobAt (setting, 4), choices % PL_LOW_CHOICES,
                                                 (choices / PL_LOW_CHOICES) % PL_HIGH_CHOICES,
                                                 choices / (PL_LOW_CHOICES * PL_HIGH_CHOICES));
                    const auto s = designed (settings, fs);
                    const auto& f = s.channels[0];
                    ASSERT_TRUE (isStable (f.boostLowpass) && isStable (f.attenLowpass) && isStable (f.highPeak) &&
                                 isStable (f.divider) && isStable (f.highCut))
                        << "fs " << fs << " setting " << setting << " choices " << choices;
                    // The two amounts live in the section outside the biquads, so they are checked
                    // separately.
                    ASSERT_TRUE (std::isfinite (s.boostAmount) && std::isfinite (s.attenAmount));
                }
    }

} // namespace
} // namespace corvo::design
