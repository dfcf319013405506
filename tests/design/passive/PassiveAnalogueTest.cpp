#include "PassiveAnalogue.h"
#include "PassiveSection.h"
#include "PassiveTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace corvo::design
{
namespace
{
    double toDb (std::complex<double> z)
    {
        return 20.0 * std::log10 (std::abs (z));
    }

    TEST (PassiveAnalogue, AllKnobsAtZeroLeaveTheAmplifierAlone)
    {
        const auto m = passiveModel (PassiveSettings {});
        const struct
        {
            double hz;
            bool unity;
            double expectedDb;
            double toleranceDb;
        } cases[] = {
            { 0.0, true, 0.0, 1e-12 },
            { 0.0, false, 1.1432, 5e-5 }, // make-up gain 20 log10 PL_AMP_GAIN
            { 1.0e7, true, -0.3618, 5e-5 }, // the roll-off shelf's floor, 20 log10 (1 - PL_AMP_A)
            { 1.0e7, false, 1.1432 - 0.3618, 1e-4 },
        };
        for (const auto& c : cases)
            EXPECT_NEAR (passiveAnalogueDb (m, c.hz, c.unity), c.expectedDb, c.toleranceDb) << c.hz << " " << c.unity;

        const auto t = passiveAnalogueTerms (m, 1000.0);
        EXPECT_FALSE (t.hasLowBand || t.hasHighBoost || t.hasHighAtten);
    }

    TEST (PassiveAnalogue, FullLowBoostAt20CpsLiftsTheBottomBy16Point65Db)
    {
        PassiveSettings s;
        s.lowBoost = 10.0;
        s.lowFreq = 0;
        const auto m = passiveModel (s);
        EXPECT_NEAR (passiveAnalogueDb (m, 0.0, true), 20.0 * std::log10 (6.803598), 1e-9);
        EXPECT_NEAR (passiveAnalogueDb (m, 1.0, true), 16.65, 0.05);
    }

    TEST (PassiveAnalogue, TermsCountOnlyAboveTheirThresholds)
    {
        struct Case
        {
            const char* what;
            double PassiveModel::*field;
            double value;
            bool PassiveAnalogueTerms::*present;
            bool expected;
        };
        const Case cases[] = {
            { "boost below", &PassiveModel::boostAmount, 0.5e-4, &PassiveAnalogueTerms::hasLowBand, false },
            { "boost above", &PassiveModel::boostAmount, 2e-4, &PassiveAnalogueTerms::hasLowBand, true },
            { "atten above", &PassiveModel::attenAmount, 2e-4, &PassiveAnalogueTerms::hasLowBand, true },
            { "peak below", &PassiveModel::peakGainDb, 0.01, &PassiveAnalogueTerms::hasHighBoost, false },
            { "peak above", &PassiveModel::peakGainDb, 0.02, &PassiveAnalogueTerms::hasHighBoost, true },
            { "shelf below", &PassiveModel::highAttenAmount, 1e-4, &PassiveAnalogueTerms::hasHighAtten, false },
            { "shelf above", &PassiveModel::highAttenAmount, 2e-4, &PassiveAnalogueTerms::hasHighAtten, true },
        };
        for (const auto& c : cases)
        {
            PassiveModel m;
            m.dividerAmount = -0.1; // a divider alone never counts: it rides with the peak
            m.*c.field = c.value;
            const auto t = passiveAnalogueTerms (m, 3000.0);
            EXPECT_EQ (t.*c.present, c.expected) << c.what;
            EXPECT_EQ (t.lowBand == 1.0, ! t.hasLowBand) << c.what;
            EXPECT_EQ (t.highBoost == 1.0, ! t.hasHighBoost) << c.what;
            EXPECT_EQ (t.highAtten == 1.0, ! t.hasHighAtten) << c.what;
        }
    }

    TEST (PassiveAnalogue, KeepsTheTableCornersThatTheDigitalDesignLimits)
    {
        // 100 CPS, atten 10: A = 0.9032383 with a 1394.56 Hz corner; 20 kHz and 44.1 kHz do not matter here.
        PassiveSettings s;
        s.lowAtten = 10.0;
        s.lowFreq = 3;
        const auto m = passiveModel (s);
        const auto lowBand = passiveAnalogueTerms (m, 1394.56).lowBand;
        EXPECT_NEAR (std::abs (lowBand), std::abs (1.0 - 0.9032383 / std::complex<double> (1.0, 1.0)), 1e-12);

        // 16 KCS at boost 10, sharp: the peak sits at 15391.2 Hz even where 0.45 fs is below that.
        s = PassiveSettings {};
        s.highBoost = 10.0;
        s.bandwidth = 0.0;
        s.highFreq = 6;
        const auto peak = passiveModel (s);
        const auto atCentre = passiveAnalogueTerms (peak, 15391.2).highBoost *
                              passiveShelfResponse (15391.2, peak.dividerCornerHz, peak.dividerAmount);
        EXPECT_NEAR (toDb (atCentre), 20.0695, 1e-9);
    }

    struct Deviation
    {
        double upTo5kHz = 0.0;
        double upTo20kHz = 0.0;
    };

    /** Worst |digital - analogue| in dB over every choice and the knobs at 0, 2.5 and 10, at 61 frequencies
        spaced evenly in log frequency from 20 Hz to 20 kHz. */
    Deviation worstDeviation (double sampleRate)
    {
        const double knobValues[] = { 0.0, 2.5, 10.0 };
        constexpr int frequencies = 61;
        Deviation worst;
        for (int choices = 0; choices < PL_LOW_CHOICES * PL_HIGH_CHOICES * PL_ATTEN_CHOICES; ++choices)
            for (int setting = 0; setting < 243; ++setting)
            {
                PassiveSettings s;
                double* knobs[] = { &s.lowBoost, &s.lowAtten, &s.highBoost, &s.bandwidth, &s.highAtten };
                for (int k = 0, rest = setting; k < 5; ++k, rest /= 3)
                    *knobs[k] = knobValues[rest % 3];
                s.lowFreq = choices % PL_LOW_CHOICES;
                s.highFreq = (choices / PL_LOW_CHOICES) % PL_HIGH_CHOICES;
                s.attenSel = choices / (PL_LOW_CHOICES * PL_HIGH_CHOICES);

                PassiveSection section;
                designPassiveSection (s, sampleRate, section);
                const auto model = passiveModel (s);
                for (int i = 0; i < frequencies; ++i)
                {
                    const auto hz = 20.0 * std::pow (1000.0, i / (frequencies - 1.0));
                    const auto digital = toDb (passiveSectionResponse (section, hz, sampleRate));
                    const auto deviation = std::abs (digital - toDb (passiveAnalogueResponse (model, hz)));
                    worst.upTo20kHz = std::max (worst.upTo20kHz, deviation);
                    if (hz <= 5000.0)
                        worst.upTo5kHz = std::max (worst.upTo5kHz, deviation);
                }
            }
        return worst;
    }

    TEST (PassiveAnalogue, DigitalSectionFollowsItsAnalogueForm)
    {
        // Golden figures, measured when the design was written; a change that worsens them fails here.
        // Near Nyquist the bilinear first-order shelves reach their floor sooner than the analogue ones: the
        // worst case is full high atten at 20 KCS, about 2.1 dB low at 18.9 kHz at 44.1 kHz. Lower down
        // the matched peak's skirt and the divider of the 16 KCS peak account for the rest.
        const struct
        {
            double sampleRate;
            double upTo5kHz;
            double upTo20kHz;
        } cases[] = {
            { 44100.0, 0.30, 2.17 }, // measured 0.294 and 2.164 dB
            { 48000.0, 0.22, 1.93 }, // measured 0.212 and 1.923 dB
            { 96000.0, 0.05, 0.52 }, // measured 0.044 and 0.512 dB
        };
        for (const auto& c : cases)
        {
            const auto worst = worstDeviation (c.sampleRate);
            EXPECT_LE (worst.upTo5kHz, c.upTo5kHz) << "up to 5 kHz at " << c.sampleRate << " Hz";
            EXPECT_LE (worst.upTo20kHz, c.upTo20kHz) << "up to 20 kHz at " << c.sampleRate << " Hz";
        }
    }

} // namespace
} // namespace corvo::design
