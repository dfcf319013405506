/*
 * Builds the plug-in's full parameter set once, as one ordered catalogue, and derives from it the
 * host's parameter layout and a lookup from id to index. The choice lists are function-local
 * statics, built on first use and shared by reference. The helpers makeFloat, makeToggle and
 * makeChoice fill ParameterSpec records, and buildCatalogue appends them in a fixed order. A
 * parameter's position in that vector is the index findParameterIndex returns and the order
 * createParameterLayout adds it to the host. Both read the catalogue through parameterCatalogue,
 * which caches it on its first call.
 */
#include "parameters/ParameterCatalogue.h"

#include <cmath>

namespace corvo
{

namespace choiceLists
{
    // A band's "type" choice stores an index into this list, so moving an entry would change which
    // type an existing value selects.
    const juce::StringArray& bandType()
    {
        static const juce::StringArray list { "Bell",       "Low Shelf",   "High Shelf",  "Low Cut",    "High Cut",
                                              "Notch",      "Tilt",        "Sword",       "Flat Top",   "Allpass",
                                              "Passive Lo", "Passive Hi+", "Passive Hi-", "Punch Bell", "Punch LS",
                                              "Punch HS",   "Brit HP",     "Brit LS",     "Brit Bell",  "Flat Tilt",
                                              "Band Pass" };
        return list;
    }

    const juce::StringArray& slope()
    {
        // Not ascending: the first three entries are the slopes of the original release.
        static const juce::StringArray list { "12 dB/oct", "24 dB/oct", "48 dB/oct", "6 dB/oct",  "18 dB/oct",
                                              "30 dB/oct", "36 dB/oct", "72 dB/oct", "96 dB/oct", "Brickwall" };
        return list;
    }

    const juce::StringArray& channel()
    {
        static const juce::StringArray list { "Stereo", "Mid", "Side" };
        return list;
    }

    const juce::StringArray& texture()
    {
        static const juce::StringArray list { "Clean", "Warm", "Glow", "Silk", "Grit", "Edge" };
        return list;
    }

    const juce::StringArray& phaseMode()
    {
        static const juce::StringArray list { "Zero Latency", "Natural Phase", "Linear Phase",
                                              "Sorrel (Cut/Boost LP)" };
        return list;
    }

    const juce::StringArray& passiveLowFrequency()
    {
        static const juce::StringArray list { "20", "30", "60", "100" };
        return list;
    }

    const juce::StringArray& passiveHighFrequency()
    {
        static const juce::StringArray list { "3k", "4k", "5k", "8k", "10k", "12k", "16k" };
        return list;
    }

    const juce::StringArray& passiveAttenuationSelect()
    {
        static const juce::StringArray list { "5k", "10k", "20k" };
        return list;
    }

    const juce::StringArray& airTone()
    {
        static const juce::StringArray list { "Sheen 12k", "Air 20k", "Silk 32k" };
        return list;
    }

    const juce::StringArray& engine()
    {
        static const juce::StringArray list { "EQ", "Saturation" };
        return list;
    }

    const juce::StringArray& saturationDepth()
    {
        static const juce::StringArray list { "Soft", "Mid", "Deep" };
        return list;
    }

    const juce::StringArray& saturationQuality()
    {
        static const juce::StringArray list { "Normal", "Good", "Best" };
        return list;
    }
} // namespace choiceLists

// JUCE maps a 0..1 proportion p to start + (end - start) * p^(1/skew), so p = 0.5 lands on centre
// when skew = log 0.5 / log ((centre - start) / (end - start)). For frequency (20..20000, centre
// 800) the ratio is 780/19980 ≈ 0.039 and the skew is ≈ 0.214. The result is only meaningful when
// start < centre < end.
float skewForCentre (float start, float end, float centre) noexcept
{
    return std::log (0.5f) / std::log ((centre - start) / (end - start));
}

// Toggles and choices get integer ranges stepped by 1, and they ignore the spec's start, end and
// centre. For example, the ten slope entries give 0..9.
juce::NormalisableRange<float> ParameterSpec::range() const
{
    switch (kind)
    {
        case ParameterKind::toggle:
            return { 0.0f, 1.0f, 1.0f };
        case ParameterKind::choice:
            return { 0.0f, (float) (choices.size() - 1), 1.0f };
        case ParameterKind::floating:
            break;
    }

    // A centre of 0 means no centre, which is makeFloat's default, so such ranges stay linear. A
    // float range whose midpoint ought to sit at zero or below cannot be skewed this way.
    const auto skew = centre > 0.0f ? skewForCentre (start, end, centre) : 1.0f;
    // The final false keeps the skew one-sided rather than symmetric about the midpoint. A step of
    // 0, as frequency, Q, attack and release use, leaves the value continuous.
    return { start, end, step, skew, false };
}

// Band 3 with "freq" gives "b3_freq".
juce::String bandParameterId (int band, const char* suffix)
{
    return "b" + juce::String (band) + "_" + suffix;
}

// The "kb" prefix keeps these ids apart from bandParameterId's, so "kb3_freq" and "b3_freq" name
// different parameters.
juce::String kasParameterId (int band, const char* suffix)
{
    return "kb" + juce::String (band) + "_" + suffix;
}

namespace
{
    ParameterSpec makeFloat (juce::String id, juce::String name, float start, float end, float step, float def,
                             juce::String unit, float centre = 0.0f)
    {
        ParameterSpec p;
        p.id = std::move (id);
        p.name = std::move (name);
        p.kind = ParameterKind::floating;
        p.start = start;
        p.end = end;
        p.step = step;
        p.centre = centre;
        p.defaultValue = def;
        p.unit = std::move (unit);
        return p;
    }

    // Start and end are left unset because range() returns 0..1 for every toggle.
    ParameterSpec makeToggle (juce::String id, juce::String name, bool def)
    {
        ParameterSpec p;
        p.id = std::move (id);
        p.name = std::move (name);
        p.kind = ParameterKind::toggle;
        p.step = 1.0f;
        p.defaultValue = def ? 1.0f : 0.0f;
        return p;
    }

    // The default is a position in the list. For example, plHighFreq's 3 selects "8k" and
    // plLowFreq's 1 selects "30".
    ParameterSpec makeChoice (juce::String id, juce::String name, const juce::StringArray& list, int def)
    {
        ParameterSpec p;
        p.id = std::move (id);
        p.name = std::move (name);
        p.kind = ParameterKind::choice;
        p.end = (float) (list.size() - 1);
        p.step = 1.0f;
        p.defaultValue = (float) def;
        p.choices = list;
        return p;
    }

    // Frequency and time ranges are skewed so that the centre of the host's 0..1 travel sits at a
    // musically useful value (800 Hz, Q 1, 10 ms attack, 150 ms release).
    constexpr float freqCentre = 800.0f;
    constexpr float qCentre = 1.0f;
    constexpr float attackCentre = 10.0f;
    constexpr float releaseCentre = 150.0f;

    // Every entry's position is its parameter index. The globals take 0..13, so "b1_on" is 14 and
    // "b1_freq" is 16. Counting the blocks gives 14 + 12·NB + 4 + NB + 8·NB + 5 = 23 + 21·NB
    // entries, which must equal numParameters.
    std::vector<ParameterSpec> buildCatalogue()
    {
        using namespace choiceLists;
        std::vector<ParameterSpec> c;
        c.reserve ((size_t) numParameters);

        c.push_back (makeToggle ("bypass", "Bypass", false));
        c.push_back (makeChoice ("phaseMode", "Phase Mode", phaseMode(), 0));
        c.push_back (makeToggle ("autoGain", "Auto Gain", false));
        c.push_back (makeFloat ("output", "Output", -24.0f, 24.0f, 0.1f, 0.0f, "dB"));
        c.push_back (makeFloat ("amount", "Amount", 0.0f, 200.0f, 1.0f, 100.0f, "%"));
        c.push_back (makeToggle ("pultec", "Pultec", false));
        c.push_back (makeChoice ("plLowFreq", "Pultec Low Freq", passiveLowFrequency(), 1));
        c.push_back (makeFloat ("plLowBoost", "Pultec Low Boost", 0.0f, 10.0f, 0.01f, 0.0f, {}));
        c.push_back (makeFloat ("plLowAtten", "Pultec Low Atten", 0.0f, 10.0f, 0.01f, 0.0f, {}));
        c.push_back (makeChoice ("plHighFreq", "Pultec High Freq", passiveHighFrequency(), 3));
        c.push_back (makeFloat ("plHighBoost", "Pultec High Boost", 0.0f, 10.0f, 0.01f, 0.0f, {}));
        c.push_back (makeFloat ("plHighQ", "Pultec Bandwidth", 0.0f, 10.0f, 0.01f, 5.0f, {}));
        c.push_back (makeChoice ("plAttenSel", "Pultec Atten Sel", passiveAttenuationSelect(), 1));
        c.push_back (makeFloat ("plHighAtten", "Pultec High Atten", 0.0f, 10.0f, 0.01f, 0.0f, {}));

        // Each band adds 12 parameters in this order. defaultBandFrequencies is read at n - 1, so
        // it needs at least NB entries.
        for (int n = 1; n <= NB; ++n)
        {
            const auto name = [n] (const char* what) { return "B" + juce::String (n) + " " + what; };
            const auto id = [n] (const char* suffix) { return bandParameterId (n, suffix); };
            const auto f0 = defaultBandFrequencies[(size_t) (n - 1)];

            c.push_back (makeToggle (id ("on"), name ("On"), false));
            c.push_back (makeChoice (id ("type"), name ("Type"), bandType(), 0));
            c.push_back (makeFloat (id ("freq"), name ("Freq"), 20.0f, 20000.0f, 0.0f, f0, "Hz", freqCentre));
            c.push_back (makeFloat (id ("gain"), name ("Gain"), -18.0f, 18.0f, 0.1f, 0.0f, "dB"));
            c.push_back (makeFloat (id ("q"), name ("Q"), 0.1f, 80.0f, 0.0f, 1.0f, {}, qCentre));
            c.push_back (makeChoice (id ("slope"), name ("Slope"), slope(), 0));
            c.push_back (makeChoice (id ("chan"), name ("Channel"), channel(), 0));
            c.push_back (makeToggle (id ("dynOn"), name ("Dyn On"), false));
            // The threshold defaults to the bottom of its range, -60 dB.
            c.push_back (makeFloat (id ("dynThr"), name ("Dyn Threshold"), -60.0f, 0.0f, 0.1f, -60.0f, "dB"));
            c.push_back (makeFloat (id ("dynAtk"), name ("Dyn Attack"), 0.1f, 250.0f, 0.0f, 12.4f, "ms", attackCentre));
            c.push_back (
                makeFloat (id ("dynRel"), name ("Dyn Release"), 5.0f, 2500.0f, 0.0f, 128.7f, "ms", releaseCentre));
            c.push_back (makeFloat (id ("dynRange"), name ("Dyn Range"), -24.0f, 24.0f, 0.1f, 0.0f, "dB"));
        }

        // These four globals follow the last band block, so they have the indices 14 + 12·NB up to
        // 17 + 12·NB.
        c.push_back (makeFloat ("airLevel", "Air", 0.0f, 100.0f, 0.1f, 0.0f, "%"));
        c.push_back (makeChoice ("airTone", "Air Tone", airTone(), 1));
        c.push_back (makeFloat ("tilt", "Tilt", -6.0f, 6.0f, 0.1f, 0.0f, "dB"));
        c.push_back (makeChoice ("engine", "Engine", engine(), 0));

        // The band textures were added after the first release, so they follow the globals instead of
        // sitting inside each band's block; moving them would renumber every later parameter.
        for (int n = 1; n <= NB; ++n)
            c.push_back (makeChoice (bandParameterId (n, "color"), "B" + juce::String (n) + " Texture", texture(), 0));

        // The second band set has 8 parameters per band, with a narrower range than the first:
        // gain only boosts (0..12 dB), Q stops at 10, and the texture sits inside each band's
        // block.
        for (int n = 1; n <= NB; ++n)
        {
            const auto name = [n] (const char* what) { return "KB" + juce::String (n) + " " + what; };
            const auto id = [n] (const char* suffix) { return kasParameterId (n, suffix); };
            const auto f0 = defaultBandFrequencies[(size_t) (n - 1)];

            c.push_back (makeToggle (id ("on"), name ("On"), false));
            c.push_back (makeChoice (id ("type"), name ("Type"), bandType(), 0));
            c.push_back (makeFloat (id ("freq"), name ("Freq"), 20.0f, 20000.0f, 0.0f, f0, "Hz", freqCentre));
            c.push_back (makeFloat (id ("gain"), name ("Gain"), 0.0f, 12.0f, 0.1f, 0.0f, "dB"));
            c.push_back (makeFloat (id ("q"), name ("Q"), 0.1f, 10.0f, 0.0f, 1.0f, {}, qCentre));
            c.push_back (makeChoice (id ("slope"), name ("Slope"), slope(), 0));
            c.push_back (makeChoice (id ("color"), name ("Texture"), texture(), 0));
            c.push_back (makeChoice (id ("chan"), name ("Channel"), channel(), 0));
        }

        // These globals come last, and unlike every other toggle, pultecUnity starts on.
        c.push_back (makeChoice ("satMode", "Sat Depth", saturationDepth(), 0));
        c.push_back (makeFloat ("satMix", "Dry/Wet", 0.0f, 100.0f, 0.1f, 0.0f, "%"));
        c.push_back (makeToggle ("deEmph", "De-Emphasis", false));
        c.push_back (makeChoice ("satQuality", "Sat Quality", saturationQuality(), 0));
        c.push_back (makeToggle ("pultecUnity", "Pultec Unity Gain", true));

        // The size check is a debug-only assertion, so a release build returns a miscounted
        // catalogue unchanged.
        jassert ((int) c.size() == numParameters);
        return c;
    }
} // namespace

// The static is built on the first call, with initialisation that C++ makes thread-safe. Every
// later caller gets a reference to the same vector, which lives until the program ends.
const std::vector<ParameterSpec>& parameterCatalogue()
{
    static const std::vector<ParameterSpec> catalogue = buildCatalogue();
    return catalogue;
}

// The map is built once, on the first lookup, from the cached catalogue. Lookups match the exact
// id string, and an unknown id gives -1.
int findParameterIndex (const juce::String& id)
{
    static const std::unordered_map<juce::String, int> index = []
    {
        std::unordered_map<juce::String, int> m;
        const auto& cat = parameterCatalogue();
        for (size_t i = 0; i < cat.size(); ++i)
            m.emplace (cat[i].id, (int) i);
        return m;
    }();

    const auto it = index.find (id);
    return it == index.end() ? -1 : it->second;
}

// The specs are added in catalogue order, so the host sees the parameters in the same order as
// their indices.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : parameterCatalogue())
    {
        // Every parameter uses version 1 of its id.
        const juce::ParameterID pid { spec.id, 1 };

        switch (spec.kind)
        {
            case ParameterKind::floating:
                layout.add (
                    std::make_unique<juce::AudioParameterFloat> (pid, spec.name, spec.range(), spec.defaultValue));
                break;
            case ParameterKind::toggle:
                // A toggle's stored default of 1 or 0 becomes true or false here.
                layout.add (std::make_unique<juce::AudioParameterBool> (pid, spec.name, spec.defaultValue > 0.5f));
                break;
            case ParameterKind::choice:
                // The float default becomes a choice index again by truncation, which is exact
                // because makeChoice stored an int.
                layout.add (std::make_unique<juce::AudioParameterChoice> (pid, spec.name, spec.choices,
                                                                          (int) spec.defaultValue));
                break;
        }
    }

    return layout;
}

} // namespace corvo
