/*
 * Tests resolveValue, which turns a user's value text into a normalised value and the parameter's
 * own display of it. The inputs are fake gain, frequency, mode and switch parameters. Accepted
 * cases check both results; refused ones expect a BenchError with invalidValue whose message shows
 * how the plug-in read the text. Each factory's TextReading argument makes the parameter either
 * read its own units or take text as a normalised number, so the rules are tried against both
 * kinds of plug-in.
 */
#include "FakeParameter.h"

#include "BenchError.h"
#include "ParameterValue.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvo::bench::test
{
namespace
{
    std::unique_ptr<FakeParameter> gain (TextReading reading = TextReading::ownUnits)
    {
        // The range is -18 to 18 dB in 0.1 steps, shown with one decimal, so 0 dB sits at
        // normalised 0.5.
        return std::make_unique<FakeParameter> ("gain", "Gain", juce::NormalisableRange<float> (-18.0f, 18.0f, 0.1f), 1,
                                                "dB", reading);
    }

    /** 20 Hz to 20 kHz with 1 kHz at the middle. */
    juce::NormalisableRange<float> frequencyRange()
    {
        juce::NormalisableRange<float> range (20.0f, 20000.0f);
        // With this skew, 1000 Hz maps to exactly 0.5, which the "skewed units" case relies on.
        range.setSkewForCentre (1000.0f);
        return range;
    }

    /** Shown in kHz from 1000 Hz up, with two decimals. */
    std::unique_ptr<FakeParameter> frequency (TextReading reading = TextReading::ownUnits)
    {
        // The final true makes the display switch to kHz from 1000 Hz up.
        return std::make_unique<FakeParameter> ("freq", "Freq", frequencyRange(), 2, "Hz", reading, true);
    }

    std::unique_ptr<FakeParameter> phaseMode (TextReading reading = TextReading::ownUnits)
    {
        return std::make_unique<FakeParameter> (
            "mode", "Mode", juce::StringArray { "Zero Latency", "Natural Phase", "Linear Phase", "Cut/Boost" },
            reading);
    }

    std::unique_ptr<FakeParameter> onOff()
    {
        // The choices "Off" and "On" make isBoolean true.
        return std::make_unique<FakeParameter> ("on", "On", juce::StringArray { "Off", "On" });
    }

    struct AcceptedCase
    {
        const char* label;
        std::unique_ptr<FakeParameter> parameter;
        const char* value;
        float expectedNormalised;
        const char* expectedText;
    };

    // Worked example: "6" on gain is 24 dB above the -18 dB bottom of a 36 dB span, so 24/36.
    // "norm:0.25" gives -18 + 0.25 × 36 = -9 dB. "6.04" is accepted even though it displays as
    // "6.0 dB".
    TEST (ResolveValue, TakesValuesInTheParametersOwnTerms)
    {
        // Normalised targets are worked out by hand: gain is linear over 36 dB; the frequency's
        // centre is 1 kHz by construction; choices sit at index / 3.
        AcceptedCase cases[] = {
            { "units", gain(), "6", 24.0f / 36.0f, "6.0 dB" },
            { "units with unit", gain(), "-4.5dB", 13.5f / 36.0f, "-4.5 dB" },
            { "within display rounding", gain(), "6.04", 24.04f / 36.0f, "6.0 dB" },
            { "range end", gain(), "+18", 1.0f, "18.0 dB" },
            { "skewed units", frequency(), "1000", 0.5f, "1.00 kHz" },
            { "shown in thousands", frequency(), "2500", frequencyRange().convertTo0to1 (2500.0f), "2.50 kHz" },
            { "normalised", frequency(), "norm:0.5", 0.5f, "1.00 kHz" },
            { "normalised, any reading", gain (TextReading::normalised), "norm:0.25", 0.25f, "-9.0 dB" },
            { "choice as spelt", phaseMode(), "Linear Phase", 2.0f / 3.0f, "Linear Phase" },
            { "choice in other case", phaseMode(), "linear PHASE", 2.0f / 3.0f, "Linear Phase" },
            { "choice, plug-in reads no words", phaseMode (TextReading::normalised), "cut/boost", 1.0f, "Cut/Boost" },
            { "switch word", onOff(), "yes", 1.0f, "On" },
            { "switch digit", onOff(), "0", 0.0f, "Off" },
            { "switch text", onOff(), "ON", 1.0f, "On" },
        };

        for (auto& c : cases)
        {
            SCOPED_TRACE (c.label);
            // The case owns its parameter through the unique_ptr, which keeps it alive while
            // resolveValue works on the reference.
            const auto resolved = resolveValue (*c.parameter, c.value);
            EXPECT_NEAR (resolved.normalised, c.expectedNormalised, 1.0e-5f);
            EXPECT_EQ (resolved.text, c.expectedText);
        }
    }

    struct RefusedCase
    {
        const char* label;
        std::unique_ptr<FakeParameter> parameter;
        const char* value;
        const char* messageHas;
    };

    TEST (ResolveValue, RefusesValuesThePluginDoesNotTakeAsGiven)
    {
        // Each message shows the plug-in's own reading. "30" is clamped to the top, 18.0 dB.
        // "2.5k" is read by the fake as 2.5 Hz and clamped to the 20.00 Hz floor. A
        // normalised-reading gain takes "0.5" as the middle, 0.0 dB.
        RefusedCase cases[] = {
            { "out of range, clamped", gain(), "30", "reads \"30\" as \"18.0 dB\"" },
            { "below range", frequency(), "5", "reads \"5\" as \"20.00 Hz\"" },
            { "multiplier the plug-in ignores", frequency(), "2.5k", "reads \"2.5k\" as \"20.00 Hz\"" },
            { "unit the plug-in ignores", frequency(), "2.5 kHz", "reads \"2.5 kHz\" as \"20.00 Hz\"" },
            { "not a value", gain(), "loud", "reads \"loud\" as" },
            { "text read as normalised, in range", gain (TextReading::normalised), "0.5",
              "reads \"0.5\" as \"0.0 dB\"" },
            { "text read as normalised, beyond 1", frequency (TextReading::normalised), "1000", "into no value" },
            { "unknown choice", phaseMode(), "Minimum Phase", "it takes Zero Latency, Natural Phase, Linear Phase" },
            { "switch, no such word", onOff(), "maybe", "it takes Off, On" },
            { "normalised above 1", gain(), "norm:1.5", "a normalised value is a number from 0 to 1" },
            { "normalised, no number", gain(), "norm:half", "a normalised value is a number from 0 to 1" },
        };

        for (auto& c : cases)
        {
            SCOPED_TRACE (c.label);

            try
            {
                resolveValue (*c.parameter, c.value);
                // Reaching this line means the value was accepted. Only BenchError is caught, so
                // any other exception also fails the test.
                ADD_FAILURE() << "no error";
            }
            catch (const BenchError& error)
            {
                const juce::String message (error.what());
                EXPECT_EQ (error.getCode(), ExitCode::invalidValue);
                EXPECT_TRUE (message.contains (c.messageHas)) << message;
            }
        }
    }
} // namespace
} // namespace corvo::bench::test
