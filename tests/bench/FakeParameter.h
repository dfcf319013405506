#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvo::bench::test
{

/** How a FakeParameter's getValueForText reads text. */
enum class TextReading
{
    ownUnits, ///< a number in the parameter's units, or one of its choices spelt exactly
    normalised, ///< the text as a number, taken as the normalised value (what hosting falls back to)
};

/** A hosted parameter with a host ID, a name and a display, standing in for what the VST3 and LV2
    hosting present: numbers shown with a fixed number of decimals and a unit (thousands as "k" when
    asked to), or a list of choices. Like a hosted VST3 parameter, it lists no value strings. */
class FakeParameter : public juce::HostedAudioProcessorParameter
{
public:
    /** A number over `range`, shown with `decimals` decimals and `unit`. */
    FakeParameter (juce::String id, juce::String name, juce::NormalisableRange<float> range, int decimals,
                   juce::String unit, TextReading reading = TextReading::ownUnits, bool showThousandsAsK = false);

    /** A choice among `choices` (a switch when they are "Off" and "On"). */
    FakeParameter (juce::String id, juce::String name, juce::StringArray choices,
                   TextReading reading = TextReading::ownUnits);

    float getValue() const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int maximumLength) const override { return name.substring (0, maximumLength); }
    juce::String getLabel() const override { return unit; }
    juce::String getParameterID() const override { return id; }
    int getNumSteps() const override;
    bool isDiscrete() const override { return ! choices.isEmpty(); }
    bool isBoolean() const override { return choices == juce::StringArray { "Off", "On" }; }
    juce::StringArray getAllValueStrings() const override { return {}; }
    juce::String getText (float normalised, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    juce::String id, name, unit;
    juce::NormalisableRange<float> range;
    int decimals = 0;
    juce::StringArray choices;
    TextReading reading;
    bool showThousandsAsK = false;
    float value = 0.0f;
};

} // namespace corvo::bench::test
