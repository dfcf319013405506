#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace corvo::bench
{

namespace
{
    constexpr double kilo = 1.0e3;
    constexpr double mega = 1.0e6;

    /** Half a unit of the last digit written in the mantissa of `number` ("6.0" -> 0.05, "18" -> 0.5),
        scaled by its exponent when it has one ("1.2e-05" -> 0.05e-05). */
    double halfLastDigit (const std::string& number)
    {
        const auto exponentAt = number.find_first_of ("eE");
        const auto mantissa = number.substr (0, exponentAt);
        const auto point = mantissa.find ('.');
        const auto decimals = point == std::string::npos ? 0 : (int) (mantissa.size() - point - 1);
        const auto exponent = exponentAt == std::string::npos ? 0 : std::stoi (number.substr (exponentAt + 1));
        return 0.5 * std::pow (10.0, exponent - decimals);
    }

    /** The multiplier a unit starting with `c` implies: k for kilo, M for mega, else none. */
    double multiplierFor (char c)
    {
        if (c == 'k' || c == 'K')
            return kilo;

        if (c == 'M')
            return mega;

        return 1.0;
    }
} // namespace

std::optional<double> parseNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    const auto* first = utf8.data();
    const auto* last = utf8.data() + utf8.size();

    if (first != last && *first == '+')
        ++first;

    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value);

    if (first == last || error != std::errc() || end != last || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::optional<DisplayedNumber> parseDisplayedNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    const auto* first = utf8.data();
    const auto* last = utf8.data() + utf8.size();

    if (first != last && *first == '+')
        ++first;

    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value);

    if (error != std::errc() || ! std::isfinite (value))
        return std::nullopt;

    auto resolution = halfLastDigit (std::string (first, end));
    const auto* unit = end;

    if (unit != last && *unit == ' ')
        ++unit;

    // A multiplier counts only when a unit follows it ("kHz", "k") and is not a word of its own
    // that happens to start with k or M ("Mid").
    if (unit != last)
    {
        const auto multiplier = multiplierFor (*unit);
        const auto next = unit + 1;
        const auto standsAlone = next == last || ! std::isalpha ((unsigned char) *next);
        const auto startsUnit = next != last && (*next == 'H' || *next == 'h' || *next == 'B' || *next == 's');

        if (multiplier != 1.0 && (standsAlone || startsUnit))
        {
            value *= multiplier;
            resolution *= multiplier;
        }
    }

    return DisplayedNumber { value, resolution };
}

} // namespace corvo::bench
