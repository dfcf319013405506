#pragma once

// A parameter tree built from the real catalogue, for the filter-stage tests: the stages read the
// same raw atomic values through the same pointers as in the plug-in, and a test sets a value the
// way a host's automation lands, in the parameter's own units.

#include "parameters/ParameterCatalogue.h"
#include "parameters/ParameterPointers.h"
#include "support/MinimalProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace corvo::testing
{

/** The smallest processor that can own a parameter tree. */
class ParameterOwner : public corvo::test::MinimalProcessor
{
public:
    ParameterOwner() : tree (*this, nullptr, "PARAMETERS", createParameterLayout()) { pointers.bind (tree); }

    juce::AudioProcessorValueTreeState tree;
    ParameterPointers pointers;
};

/** Owns a tree and sets raw values by parameter ID. */
class FilterTestParameters
{
public:
    FilterTestParameters() : owner (std::make_unique<ParameterOwner>()) {}

    const ParameterPointers& pointers() const noexcept { return owner->pointers; }

    /** Sets a raw value (Hz, dB, %, knob position, choice index, 0/1) by ID. */
    void set (const juce::String& id, float value)
    {
        auto* raw = owner->tree.getRawParameterValue (id);
        jassert (raw != nullptr);
        raw->store (value);
    }

    /** Sets a parameter of EQ band `index` (0 to 23), for example setBand (0, "gain", 6). */
    void setBand (int index, const char* suffix, float value) { set (bandParameterId (index + 1, suffix), value); }

private:
    std::unique_ptr<ParameterOwner> owner;
};

} // namespace corvo::testing
