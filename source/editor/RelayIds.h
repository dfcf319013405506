#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corvo
{

/** How the page binds a parameter: as a slider (continuous), a toggle (switch) or a combo box
    (choice). */
enum class RelayKind
{
    slider,
    toggle,
    comboBox
};

struct RelayId
{
    juce::String id;
    RelayKind kind;
};

/** Every parameter the editor binds, in the order that fixes the relay lists: for the prefixes "b"
    then "kb" and bands 1 to 24 the eight band settings; then the five dynamics settings of bands 1 to
    24; then the global parameters. 527 entries. */
const std::vector<RelayId>& editorRelayIds();

} // namespace corvo
