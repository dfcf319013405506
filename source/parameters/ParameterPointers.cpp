/*
 * Resolves every parameter ID once to the framework's atomic raw value, so later readers
 * dereference stored pointers instead of looking IDs up. bind fills the catalogue-ordered array
 * first, then the named fields and the per-band EQ and saturation groups. It must run after the
 * tree's parameters exist and before any readSwitch, readChoice or readValue call, since those
 * dereference without a null check.
 */
#include "parameters/ParameterPointers.h"

namespace corvo
{

void ParameterPointers::bind (juce::AudioProcessorValueTreeState& tree)
{
    const auto& catalogue = parameterCatalogue();

    // Writes all[i] for each catalogue entry, so it relies on the catalogue holding exactly
    // numParameters entries.
    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        all[i] = tree.getRawParameterValue (catalogue[i].id);
        jassert (all[i] != nullptr);
    }

    // The assertion only fires in debug builds; in a release build an ID absent from the tree
    // leaves a null pointer.
    const auto get = [&tree] (const juce::String& id)
    {
        auto* p = tree.getRawParameterValue (id);
        jassert (p != nullptr);
        return p;
    };

    bypass = get ("bypass");
    phaseMode = get ("phaseMode");
    autoGain = get ("autoGain");
    output = get ("output");
    amount = get ("amount");
    pultec = get ("pultec");
    plLowFreq = get ("plLowFreq");
    plLowBoost = get ("plLowBoost");
    plLowAtten = get ("plLowAtten");
    plHighFreq = get ("plHighFreq");
    plHighBoost = get ("plHighBoost");
    plHighQ = get ("plHighQ");
    plAttenSel = get ("plAttenSel");
    plHighAtten = get ("plHighAtten");

    for (int n = 1; n <= NB; ++n)
    {
        // IDs count bands from 1 and the arrays from 0: band 7 fills bands[6] from "b7_on",
        // "b7_gain" and so on, and kas[6] from "kb7_on".
        auto& b = bands[(size_t) (n - 1)];
        const auto id = [n] (const char* suffix) { return bandParameterId (n, suffix); };
        b.on = get (id ("on"));
        b.type = get (id ("type"));
        b.freq = get (id ("freq"));
        b.gain = get (id ("gain"));
        b.q = get (id ("q"));
        b.slope = get (id ("slope"));
        b.chan = get (id ("chan"));
        b.dynOn = get (id ("dynOn"));
        b.dynThr = get (id ("dynThr"));
        b.dynAtk = get (id ("dynAtk"));
        b.dynRel = get (id ("dynRel"));
        b.dynRange = get (id ("dynRange"));
        b.color = get (id ("color"));

        auto& k = kas[(size_t) (n - 1)];
        const auto kid = [n] (const char* suffix) { return kasParameterId (n, suffix); };
        k.on = get (kid ("on"));
        k.type = get (kid ("type"));
        k.freq = get (kid ("freq"));
        k.gain = get (kid ("gain"));
        k.q = get (kid ("q"));
        k.slope = get (kid ("slope"));
        k.color = get (kid ("color"));
        k.chan = get (kid ("chan"));
    }

    airLevel = get ("airLevel");
    airTone = get ("airTone");
    tilt = get ("tilt");
    engine = get ("engine");
    satMode = get ("satMode");
    satMix = get ("satMix");
    deEmph = get ("deEmph");
    satQuality = get ("satQuality");
    pultecUnity = get ("pultecUnity");
}

} // namespace corvo
