#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace corvo
{

/** Root tag of the saved settings and of the parameter tree. */
inline constexpr const char* stateRootTag = "PARAMETERS";

/** A parameter as a restore needs it: its ID, its default in its own units (the default normalised
    value converted through its range and snapped to a legal value) and whether it is a choice. */
struct ParameterDefault
{
    juce::String id;
    float value = 0.0f;
    bool isChoice = false;
};

/** Defaults of every parameter of a processor, in its parameter order. */
std::vector<ParameterDefault> collectParameterDefaults (const juce::AudioProcessor& processor);

/** Puts the children of a fresh parameter tree into parameter order. The framework builds them
    sorted by id; a restored tree is in parameter order, and a fresh instance must save the same
    bytes as one that has loaded its own save. */
void sortStateLikeParameters (juce::ValueTree& state, const std::vector<ParameterDefault>& defaults);

/** Reads a settings block in the framework's binary XML layout: "VC2!", a 32-bit little-endian text
    length whose top bit is clear and which is not 0, then the UTF-8 text (the shorter of the stated
    length and the bytes present, ending at a zero byte). The text is read by the strict reader of
    StateXmlReader.h. Returns nullptr for anything else. */
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes);

/** Validates and migrates a stored "PARAMETERS" element into a complete one, or returns nullptr
    when the root is not "PARAMETERS". The result is a new element with exactly one "PARAM" child
    for every parameter, in parameter order: the first stored "PARAM" of its id (later ones, other
    children and unknown ids are dropped), the default where none is stored or its value is not a
    finite number, choices rounded to the nearest index. Then the two migrations of older layouts:
    - no "pultecUnity" in a state that has parameters: it predates the switch, so the switch is
      off and the amplifier's make-up gain stays as it sounded;
    - no saturation-band ("kb") parameters while "engine" is "Saturation": the EQ bands were the
      saturation bands then, so their settings move to the saturation bands and the EQ bands are
      switched off. */
std::unique_ptr<juce::XmlElement> migrateStateElement (const juce::XmlElement& stored,
                                                       const std::vector<ParameterDefault>& defaults);

} // namespace corvo
