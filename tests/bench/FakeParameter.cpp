#include "FakeParameter.h"

namespace corvo::bench::test
{

namespace
{
    // When showThousandsAsK is set, a plain value whose rounded magnitude reaches this is divided
    // by it and given a "k" prefix.
    constexpr float thousand = 1000.0f;
} // namespace

FakeParameter::FakeParameter (juce::String idIn, juce::String nameIn, juce::NormalisableRange<float> rangeIn,
                              int decimalsIn, juce::String unitIn, TextReading readingIn, bool showThousandsAsKIn)
    : id (std::move (idIn)), name (std::move (nameIn)), unit (std::move (unitIn)), range (rangeIn),
      decimals (decimalsIn), reading (readingIn), showThousandsAsK (showThousandsAsKIn)
{
}

// With four choices the range is 0 to 3 in steps of 1, so choice i sits at normalised i / 3.
FakeParameter::FakeParameter (juce::String idIn, juce::String nameIn, juce::StringArray choicesIn,
                              TextReading readingIn)
    : id (std::move (idIn)), name (std::move (nameIn)), range (0.0f, (float) (choicesIn.size() - 1), 1.0f),
      choices (std::move (choicesIn)), reading (readingIn)
{
}

int FakeParameter::getNumSteps() const
{
    return choices.isEmpty() ? juce::AudioProcessor::getDefaultNumParameterSteps() : choices.size();
}

juce::String FakeParameter::getText (float normalised, int maximumLength) const
{
    const auto plain = range.convertFrom0to1 (normalised);

    if (! choices.isEmpty())
        return choices[juce::roundToInt (plain)].substring (0, maximumLength);

    // The value is rounded before the test, so 999.6 Hz also switches to thousands and with two
    // decimals reads "1.00 kHz"; 2500 Hz reads "2.50 kHz".
    const auto inThousands = showThousandsAsK && std::abs (std::round (plain)) >= thousand;
    const auto shown = inThousands ? plain / thousand : plain;
    const auto prefix = inThousands ? juce::String ("k") : juce::String();
    // trim removes the trailing space left when there is neither a prefix nor a unit.
    return (juce::String (shown, decimals) + " " + prefix + unit).trim().substring (0, maximumLength);
}

float FakeParameter::getValueForText (const juce::String& text) const
{
    if (reading == TextReading::normalised)
        return text.getFloatValue();

    if (! choices.isEmpty())
        return range.convertTo0to1 ((float) juce::jmax (0, choices.indexOf (text)));

    // Non-numeric text reads as 0 here. A value past the range comes back as its end, as the tests
    // expect for 30 dB.
    return range.convertTo0to1 (text.getFloatValue());
}

} // namespace corvo::bench::test
