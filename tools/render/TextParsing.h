#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace corvo::render
{

/** The whole of `text` (surrounding spaces allowed) as a finite decimal number, or nothing.
    Unlike String::getDoubleValue, "12abc", "" and "nan" are rejected instead of read as 12 or 0. */
std::optional<double> parseNumber (const juce::String& text);

/** The whole of `text` as a decimal integer that fits in 64 bits, or nothing. */
std::optional<juce::int64> parseInteger (const juce::String& text);

/** Optimal-string-alignment distance between two words, ignoring case: insertions, deletions,
    substitutions and swaps of neighbouring characters each cost 1, so a typo such as "gian" for
    "gain" is one step away. */
int editDistance (const juce::String& a, const juce::String& b);

/** The candidate `word` most plausibly meant: the only candidate that `word` begins (for words of
    three characters or more), else the nearest by editDistance, or an empty string when even the
    nearest is too far away to be a typo (more than a third of the word's length and two edits). */
juce::String closestMatch (const juce::String& word, const juce::StringArray& candidates);

} // namespace corvo::render
