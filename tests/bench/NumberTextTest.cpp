/*
 * Pins down the two number readers. parseNumber accepts only a complete finite decimal number,
 * allowing a sign, surrounding spaces and an exponent. parseDisplayedNumber reads the number that
 * leads a display string, applies a k or M multiplier, and reports a resolution of half the last
 * shown digit.
 */
#include "NumberText.h"

#include <gtest/gtest.h>

#include <optional>

namespace corvo::bench
{
namespace
{
    TEST (ParseNumber, TakesWholeDecimalNumbersOnly)
    {
        // nullopt marks text that must be refused: empty input, trailing letters, non-finite
        // words, a doubled sign and a decimal comma.
        const std::pair<const char*, std::optional<double>> cases[] = {
            { "6", 6.0 },
            { " -4.5 ", -4.5 },
            { "+3", 3.0 },
            { "1e3", 1000.0 },
            { "0.25", 0.25 },
            { "", std::nullopt },
            { "12abc", std::nullopt },
            { "nan", std::nullopt },
            { "inf", std::nullopt },
            { "--1", std::nullopt },
            { "1,5", std::nullopt },
        };

        for (const auto& [text, expected] : cases)
        {
            SCOPED_TRACE (text);
            EXPECT_EQ (parseNumber (text), expected);
        }
    }

    TEST (ParseDisplayedNumber, ReadsTheLeadingNumberItsMultiplierAndItsPrecision)
    {
        struct Case
        {
            const char* text;
            double value;
            double resolution;
        };

        // Resolution is half a unit of the last written digit, scaled by the multiplier. "1.25
        // kHz" shows hundredths, so 0.005 × 1000 gives 5, and "8k" gives 0.5 × 1000 = 500.
        const Case cases[] = {
            { "6.0 dB", 6.0, 0.05 },
            { "18", 18.0, 0.5 },
            { "-3.25", -3.25, 0.005 },
            { "+2.0dB", 2.0, 0.05 },
            { "1.25 kHz", 1250.0, 5.0 },
            { "2.5k", 2500.0, 50.0 },
            { "8k", 8000.0, 500.0 },
            { "1.5 MHz", 1.5e6, 0.05e6 },
            { "5 ms", 5.0, 0.5 }, // m is milli in a unit, never a multiplier
            { "3 Mid", 3.0, 0.5 }, // a word that starts with M is not mega
            { "24 dB/oct", 24.0, 0.5 },
            { "1.2e-05", 1.2e-5, 0.05e-5 },
            { "999.9996948", 999.9996948, 0.00000005 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.text);
            const auto parsed = parseDisplayedNumber (c.text);
            ASSERT_TRUE (parsed.has_value());
            // The tolerance is relative, plus a tiny absolute floor so that a value near zero is
            // not compared with zero tolerance.
            EXPECT_NEAR (parsed->value, c.value, 1.0e-9 * std::abs (c.value) + 1.0e-15);
            EXPECT_NEAR (parsed->resolution, c.resolution, 1.0e-9 * c.resolution);
        }

        // Each of these has no leading number: a word, an empty string, a multiplier before the
        // digits, or a bare sign.
        for (const auto* text : { "Off", "Zero Latency", "", "k5", "-" })
        {
            SCOPED_TRACE (text);
            EXPECT_FALSE (parseDisplayedNumber (text).has_value());
        }
    }
} // namespace
} // namespace corvo::bench
