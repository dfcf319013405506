#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

namespace corvo
{

/** Number of EQ bands and of saturation ("kas") bands. Bands are 1..24 in IDs, 0..23 in the DSP. */
constexpr int NB = 24;

/** Number of parameters the processor publishes. */
constexpr int numParameters = 527;

/** Default centre frequency of band N (index N - 1), shared by the EQ and the saturation bands. */
constexpr std::array<float, NB> defaultBandFrequencies { 25.0f,   32.0f,   40.0f,   50.0f,    63.0f,    80.0f,
                                                         100.0f,  125.0f,  160.0f,  200.0f,   250.0f,   315.0f,
                                                         400.0f,  500.0f,  630.0f,  800.0f,   1000.0f,  1600.0f,
                                                         2500.0f, 4000.0f, 6300.0f, 10000.0f, 14000.0f, 18000.0f };

/** The three kinds of host parameter the catalogue uses. */
enum class ParameterKind
{
    floating, ///< AudioParameterFloat over a NormalisableRange<float>
    toggle, ///< AudioParameterBool: on when the raw value is above 0.5
    choice ///< AudioParameterChoice: the raw value is the list index
};

/** Everything that defines one host parameter. The catalogue is the single source from which the
    parameter layout, the renderer's parameter listing and the tests are built. */
struct ParameterSpec
{
    juce::String id;
    juce::String name;
    ParameterKind kind = ParameterKind::floating;
    float start = 0.0f;
    float end = 1.0f;
    float step = 0.0f;
    float centre = 0.0f; ///< value at normalised 0.5; 0 means a linear range
    float defaultValue = 0.0f; ///< in the parameter's own units (index for choices, 0/1 for switches)
    juce::StringArray choices;
    juce::String unit; ///< "Hz", "dB", "ms", "%" for floats; empty for knob positions and non-floats

    /** The range as the host sees it: for floats the (possibly skewed) range, for switches and
        choices the integer range 0..count-1. */
    juce::NormalisableRange<float> range() const;
};

/** Skew that puts `centre` at normalised 0.5, computed in 32-bit floating point as the framework's
    NormalisableRange::setSkewForCentre does, so the published ranges are bit-identical to it. */
float skewForCentre (float start, float end, float centre) noexcept;

/** All 527 parameters in creation order. Built once, immutable, safe to read from any thread. */
const std::vector<ParameterSpec>& parameterCatalogue();

/** Index of a parameter ID in the catalogue, or -1 when there is none. */
int findParameterIndex (const juce::String& id);

/** Builds the framework parameter objects from the catalogue, in catalogue order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Choice texts, in stored order; the index is what hosts and the saved state hold. */
namespace choiceLists
{
    const juce::StringArray& bandType();
    const juce::StringArray& slope();
    const juce::StringArray& channel();
    const juce::StringArray& texture();
    const juce::StringArray& phaseMode();
    const juce::StringArray& passiveLowFrequency();
    const juce::StringArray& passiveHighFrequency();
    const juce::StringArray& passiveAttenuationSelect();
    const juce::StringArray& airTone();
    const juce::StringArray& engine();
    const juce::StringArray& saturationDepth();
    const juce::StringArray& saturationQuality();
} // namespace choiceLists

/** "b7_gain" for the EQ bands, "kb7_gain" for the saturation bands; band is 1..24. */
juce::String bandParameterId (int band, const char* suffix);
juce::String kasParameterId (int band, const char* suffix);

} // namespace corvo
