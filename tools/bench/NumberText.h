#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace corvo::bench
{

/** The whole of `text` (surrounding spaces allowed, a leading '+' too) as a finite decimal number,
    or nothing. Unlike String::getDoubleValue, "12abc", "" and "nan" are rejected. */
std::optional<double> parseNumber (const juce::String& text);

/** A number as a plug-in displays it: the value, and half a unit of its last shown digit, which is
    how far the true value may lie from what is shown. */
struct DisplayedNumber
{
    double value = 0.0;
    double resolution = 0.0;
};

/** Reads the number at the start of a displayed value such as "6.0 dB", "-3", "1.25 kHz", "2.5k"
    or "1.2e-05": a decimal number, then optionally a 'k' (thousands) or 'M' (millions) multiplier
    directly or after one space, when that letter starts the unit. Nothing when the text does not
    start with a number. */
std::optional<DisplayedNumber> parseDisplayedNumber (const juce::String& text);

} // namespace corvo::bench
