/*
 * Sweeps each knob from 0 to 10 in 0.01 steps while the other settings stay fixed, designing a
 * fresh digital section at 48 kHz for every step and reading its level in dB. sweeps() builds the
 * list of cases: each one names the knob by member pointer, takes its fixed settings from
 * choices(), and carries a probe-frequency function and the direction the level should move. One
 * test requires the level at the probe to move strictly in that direction on every step. The other
 * requires that no step moves the level at any of 13 fixed frequencies by 0.2 dB or more.
 */
#include "PassiveSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace corvo::design
{
namespace
{
    // Both tests design at this one rate, so every figure they check is a 48 kHz figure.
    constexpr double fs = 48000.0;
    // With i running from 0 to 1000, the sweeps take 1001 knob values, from 0 to 10 inclusive.
    constexpr double knobStep = 0.01;

    // A new section is designed on each call, so no coefficients carry over from the previous knob
    // value; a zero magnitude would give minus infinity here.
    double levelDb (const PassiveSettings& settings, double frequency)
    {
        PassiveSection section;
        designPassiveSection (settings, fs, section);
        return 20.0 * std::log10 (std::abs (passiveSectionResponse (section, frequency, fs)));
    }

    /** One knob swept from 0 to 10 with everything else fixed, and where its effect is read. */
    struct Sweep
    {
        std::string what;
        double PassiveSettings::*knob;
        PassiveSettings others;
        // The probe takes the current settings, so it can follow a frequency that moves as the
        // swept knob changes.
        std::function<double (const PassiveSettings&)> probeHz;
        // Multiplying the level change by this value turns both directions into one
        // strictly-positive check.
        int direction; ///< +1: the probed level rises with the knob; -1: it falls
    };

    // When fullKnob is given, that knob is set to 10; every other knob keeps its PassiveSettings
    // default.
    PassiveSettings choices (int lowFreq, int highFreq, int attenSel, double PassiveSettings::*fullKnob = nullptr)
    {
        PassiveSettings s;
        s.lowFreq = lowFreq;
        s.highFreq = highFreq;
        s.attenSel = attenSel;
        if (fullKnob != nullptr)
            s.*fullKnob = 10.0;
        return s;
    }

    std::vector<Sweep> sweeps()
    {
        // The inner lambda captures hz by value because it outlives the call to at; it ignores the
        // settings it is given.
        const auto at = [] (double hz) { return [hz] (const PassiveSettings&) { return hz; }; };
        // The peak centre is taken from the model of the current settings, so the high boost and
        // bandwidth sweeps are read where the peak actually sits at each step.
        const auto peakCentre = [] (const PassiveSettings& s) { return passiveModel (s).peakCentreHz; };

        std::vector<Sweep> result;
        // The low cases are read at 0 Hz, and each choice gets four sweeps: each low knob alone,
        // and each with the other low knob at 10.
        for (int low = 0; low < 4; ++low)
        {
            const auto choice = ", low choice " + std::to_string (low);
            result.push_back ({ "low boost" + choice, &PassiveSettings::lowBoost, choices (low, 0, 0), at (0.0), 1 });
            result.push_back ({ "low atten" + choice, &PassiveSettings::lowAtten, choices (low, 0, 0), at (0.0), -1 });
            // With the other knob full the interaction factors move too.
            result.push_back ({ "low boost at atten 10" + choice, &PassiveSettings::lowBoost,
                                choices (low, 0, 0, &PassiveSettings::lowAtten), at (0.0), 1 });
            result.push_back ({ "low atten at boost 10" + choice, &PassiveSettings::lowAtten,
                                choices (low, 0, 0, &PassiveSettings::lowBoost), at (0.0), -1 });
        }
        // Bandwidth is swept with high boost at 10, because with no boost there is no peak for it
        // to shape.
        for (int high = 0; high < 7; ++high)
        {
            result.push_back ({ "high boost, high choice " + std::to_string (high), &PassiveSettings::highBoost,
                                choices (0, high, 0), peakCentre, 1 });
            result.push_back ({ "bandwidth at boost 10, high choice " + std::to_string (high),
                                &PassiveSettings::bandwidth, choices (0, high, 0, &PassiveSettings::highBoost),
                                peakCentre, -1 });
        }
        for (int atten = 0; atten < 3; ++atten)
            result.push_back ({ "high atten, atten choice " + std::to_string (atten), &PassiveSettings::highAtten,
                                choices (0, 0, atten), at (20000.0), -1 });
        // 4 × 4 + 7 × 2 + 3 gives 33 sweeps.
        return result;
    }

    TEST (PassiveKnobSweep, EachKnobMovesItsOwnLevelMonotonically)
    {
        for (const auto& sweep : sweeps())
        {
            auto settings = sweep.others;
            double previous = 0.0;
            for (int i = 0; i <= 1000; ++i)
            {
                settings.*sweep.knob = i * knobStep;
                const auto level = levelDb (settings, sweep.probeHz (settings));
                if (i > 0)
                {
                    // Equal levels fail too, so every step must change the level. ASSERT returns
                    // from the whole test, which skips the remaining sweeps after the first
                    // failure.
                    ASSERT_GT (sweep.direction * (level - previous), 0.0) << sweep.what << " at " << i * knobStep;
                }
                previous = level;
            }
        }
    }

    TEST (PassiveKnobSweep, NoKnobStepJumpsAnywhereInTheBand)
    {
        // The tables are interpolated linearly between fitted rows, so a 0.01 knob step may only move
        // the response a little, everywhere, whatever the knob. The steepest honest step is the first
        // touch of boost under a full 20 dB cut (about 0.16 dB); a misread row would jump by a whole row's
        // worth, up to about 1 dB.
        constexpr double largestStepDb = 0.2;
        const double probes[] = { 10.0,   20.0,   40.0,   80.0,    160.0,   320.0,  640.0,
                                  1250.0, 2500.0, 5000.0, 10000.0, 15000.0, 20000.0 };
        for (const auto& sweep : sweeps())
        {
            auto settings = sweep.others;
            double worst = 0.0;
            double worstAt = 0.0;
            // previous is empty on the first pass, so nothing is compared at knob 0.
            std::vector<double> previous;
            for (int i = 0; i <= 1000; ++i)
            {
                settings.*sweep.knob = i * knobStep;
                std::vector<double> levels;
                for (auto hz : probes)
                    levels.push_back (levelDb (settings, hz));
                for (size_t p = 0; p < previous.size(); ++p)
                    if (std::abs (levels[p] - previous[p]) > worst)
                    {
                        worst = std::abs (levels[p] - previous[p]);
                        // This records the knob value that ended the largest jump seen so far,
                        // across all probe frequencies.
                        worstAt = i * knobStep;
                    }
                previous = levels;
            }
            // EXPECT rather than ASSERT, so every sweep reports its own worst step.
            EXPECT_LT (worst, largestStepDb) << sweep.what << ", worst step at knob " << worstAt;
        }
    }

} // namespace
} // namespace corvo::design
