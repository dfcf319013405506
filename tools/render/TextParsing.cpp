/*
 * Parses whole strings as numbers and suggests which known word a mistyped one meant. Both parsers
 * share one template that trims the text, drops a single leading '+' and calls std::from_chars;
 * parseNumber also turns away non-finite results. closestMatch first takes a unique longer
 * candidate that the word begins, then falls back to editDistance, which fills a case-insensitive
 * table of prefix distances that also counts swaps of neighbouring characters.
 */
#include "TextParsing.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace corvo::render
{

namespace
{
    template <typename Number>
    std::optional<Number> parseWhole (const juce::String& text)
    {
        const auto utf8 = text.trim().toStdString();
        const auto* first = utf8.data();
        const auto* last = utf8.data() + utf8.size();

        // from_chars accepts a leading '-' only; "+3" is a natural way to write a boost.
        if (first != last && *first == '+')
            ++first;

        Number value {};
        const auto [end, error] = std::from_chars (first, last, value);

        // An empty or all-space string fails on first == last, and trailing text such as "12abc"
        // fails on end != last.
        if (first == last || error != std::errc() || end != last)
            return std::nullopt;

        return value;
    }
} // namespace

std::optional<double> parseNumber (const juce::String& text)
{
    const auto value = parseWhole<double> (text);

    // For doubles, from_chars reads "inf" and "nan", so they are rejected here.
    if (! value.has_value() || ! std::isfinite (*value))
        return std::nullopt;

    return value;
}

std::optional<juce::int64> parseInteger (const juce::String& text)
{
    return parseWhole<juce::int64> (text);
}

int editDistance (const juce::String& a, const juce::String& b)
{
    const auto s = a.toLowerCase();
    const auto t = b.toLowerCase();
    const auto n = (size_t) s.length();
    const auto m = (size_t) t.length();

    // d[i][j]: distance between the first i characters of s and the first j of t.
    std::vector<std::vector<int>> d (n + 1, std::vector<int> (m + 1, 0));

    for (size_t i = 0; i <= n; ++i)
        d[i][0] = (int) i;

    for (size_t j = 0; j <= m; ++j)
        d[0][j] = (int) j;

    for (size_t i = 1; i <= n; ++i)
    {
        for (size_t j = 1; j <= m; ++j)
        {
            const auto cost = s[(int) i - 1] == t[(int) j - 1] ? 0 : 1;
            d[i][j] = std::min ({ d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost });

            // A swap of neighbours costs one step: for "gian" against "gain", at i = j = 3 the
            // letters cross, giving d[1][1] + 1 = 1.
            if (i > 1 && j > 1 && s[(int) i - 1] == t[(int) j - 2] && s[(int) i - 2] == t[(int) j - 1])
                d[i][j] = std::min (d[i][j], d[i - 2][j - 2] + 1);
        }
    }

    return d[n][m];
}

juce::String closestMatch (const juce::String& word, const juce::StringArray& candidates)
{
    // A word cut short ("--compensate") is as plain a slip as a typo; take it when it leads to
    // exactly one candidate.
    constexpr int shortestUsefulPrefix = 3;
    juce::StringArray extensions;

    if (word.length() >= shortestUsefulPrefix)
        for (const auto& candidate : candidates)
            if (candidate.startsWithIgnoreCase (word) && candidate.length() > word.length())
                extensions.add (candidate);

    if (extensions.size() == 1)
        return extensions[0];

    constexpr int minimumAllowance = 2;
    // A nine-letter word allows 3 edits; any word under nine letters allows 2.
    const auto allowance = juce::jmax (minimumAllowance, word.length() / 3);

    juce::String best;
    // Only distances within the allowance can win, and the strict < keeps the first of equally
    // near candidates.
    auto bestDistance = allowance + 1;

    for (const auto& candidate : candidates)
    {
        const auto distance = editDistance (word, candidate);

        if (distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }

    return best;
}

} // namespace corvo::render
