#pragma once

#include <juce_core/juce_core.h>

namespace corvo::render
{

/** Every parameter of the catalogue, one per line: number, ID, name, kind, accepted values, step
    and default. What a user needs to write --set. */
juce::String formatParameterListText();

/** The same as a JSON array with one object per parameter, in catalogue order:
    {"index", "id", "name", "kind" ("float", "switch" or "choice"), "min", "max", "step",
     "centre" (the value at mid-travel of a skewed range, else null), "unit", "default",
     "defaultText", "choices" (choice parameters only)}. */
juce::String formatParameterListJson();

} // namespace corvo::render
