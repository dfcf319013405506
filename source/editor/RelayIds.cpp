/*
 * Builds, once per process, the list of parameter IDs the editor binds, each with the way it is
 * bound. A fixed order of band, dynamics and global names is generated first. Each name the
 * parameter catalogue knows is then kept with a relay kind derived from its catalogue kind. Names
 * the catalogue lacks are dropped.
 */
#include "editor/RelayIds.h"

#include "parameters/ParameterCatalogue.h"

namespace corvo
{

namespace
{
    RelayKind relayKindOf (ParameterKind kind)
    {
        // Only toggle and choice parameters get their own relay kinds; floating parameters, and
        // any kind not listed, fall through to the slider.
        switch (kind)
        {
            case ParameterKind::toggle:
                return RelayKind::toggle;
            case ParameterKind::choice:
                return RelayKind::comboBox;
            case ParameterKind::floating:
                break;
        }
        return RelayKind::slider;
    }

    // The order of the relay lists is part of the bridge protocol; the parameters and their kinds are
    // the catalogue's.
    std::vector<RelayId> generate()
    {
        const char* const bandSettings[] = { "on", "type", "freq", "gain", "q", "slope", "color", "chan" };
        const char* const dynamicsSettings[] = { "dynOn", "dynThr", "dynAtk", "dynRel", "dynRange" };
        const char* const globals[] = { "airLevel",    "airTone",    "phaseMode",   "engine",    "satMode",
                                        "satMix",      "deEmph",     "satQuality",  "tilt",      "amount",
                                        "output",      "pultec",     "pultecUnity", "plLowFreq", "plLowBoost",
                                        "plLowAtten",  "plHighFreq", "plHighBoost", "plHighQ",   "plAttenSel",
                                        "plHighAtten", "autoGain",   "bypass" };

        std::vector<juce::String> order;
        // Band names are built as prefix, band number, underscore and setting, e.g. "kb3_freq".
        // With NB bands this gives 2 × NB × 8 names before the dynamics settings.
        for (const auto* prefix : { "b", "kb" })
            for (int n = 1; n <= NB; ++n)
                for (const auto* suffix : bandSettings)
                    order.push_back (prefix + juce::String (n) + "_" + suffix);

        for (int n = 1; n <= NB; ++n)
            for (const auto* suffix : dynamicsSettings)
                order.push_back (bandParameterId (n, suffix));

        for (const auto* id : globals)
            order.push_back (id);

        const auto& catalogue = parameterCatalogue();
        std::vector<RelayId> ids;
        ids.reserve (order.size());
        for (const auto& id : order)
            if (const auto index = findParameterIndex (id); index >= 0)
                ids.push_back ({ id, relayKindOf (catalogue[(size_t) index].kind) });
        return ids;
    }
} // namespace

const std::vector<RelayId>& editorRelayIds()
{
    static const auto ids = generate();
    return ids;
}

} // namespace corvo
