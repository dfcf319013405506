#include "editor/RelayIds.h"

namespace corvo
{

namespace
{
    constexpr int numBands = 24;

    std::vector<RelayId> generate()
    {
        using K = RelayKind;
        const std::pair<const char*, K> bandSettings[] = { { "on", K::toggle },      { "type", K::comboBox },
                                                           { "freq", K::slider },    { "gain", K::slider },
                                                           { "q", K::slider },       { "slope", K::comboBox },
                                                           { "color", K::comboBox }, { "chan", K::comboBox } };
        const std::pair<const char*, K> dynamicsSettings[] = { { "dynOn", K::toggle },
                                                               { "dynThr", K::slider },
                                                               { "dynAtk", K::slider },
                                                               { "dynRel", K::slider },
                                                               { "dynRange", K::slider } };
        const std::pair<const char*, K> globals[] = {
            { "airLevel", K::slider },    { "airTone", K::comboBox },    { "phaseMode", K::comboBox },
            { "engine", K::comboBox },    { "satMode", K::comboBox },    { "satMix", K::slider },
            { "deEmph", K::toggle },      { "satQuality", K::comboBox }, { "tilt", K::slider },
            { "amount", K::slider },      { "output", K::slider },       { "pultec", K::toggle },
            { "pultecUnity", K::toggle }, { "plLowFreq", K::comboBox },  { "plLowBoost", K::slider },
            { "plLowAtten", K::slider },  { "plHighFreq", K::comboBox }, { "plHighBoost", K::slider },
            { "plHighQ", K::slider },     { "plAttenSel", K::comboBox }, { "plHighAtten", K::slider },
            { "autoGain", K::toggle },    { "bypass", K::toggle }
        };

        std::vector<RelayId> ids;
        for (const auto* prefix : { "b", "kb" })
            for (int n = 1; n <= numBands; ++n)
                for (const auto& [suffix, kind] : bandSettings)
                    ids.push_back ({ prefix + juce::String (n) + "_" + suffix, kind });

        for (int n = 1; n <= numBands; ++n)
            for (const auto& [suffix, kind] : dynamicsSettings)
                ids.push_back ({ "b" + juce::String (n) + "_" + suffix, kind });

        for (const auto& [id, kind] : globals)
            ids.push_back ({ id, kind });
        return ids;
    }
} // namespace

const std::vector<RelayId>& editorRelayIds()
{
    static const auto ids = generate();
    return ids;
}

} // namespace corvo
