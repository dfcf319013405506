#include "plugin/StateFile.h"

#include "parameters/ParameterCatalogue.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace corvo
{

namespace
{
    constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!" read little-endian
    constexpr int headerBytes = 8;

    // A saved state nests two levels deep. XmlDocument parses recursively, so a crafted block of a
    // few megabytes of nested tags would overflow a host thread's stack; anything deeper than this
    // is not a state of ours.
    constexpr int maximumNesting = 64;

    bool nestsTooDeeply (const juce::String& text)
    {
        int depth = 0;
        juce::juce_wchar previous = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            const auto next = *p;

            if (c == '<' && next != '/' && next != '?' && next != '!')
            {
                if (++depth > maximumNesting)
                    return true;
            }
            else if ((c == '<' && next == '/') || (c == '>' && previous == '/'))
            {
                depth = juce::jmax (0, depth - 1);
            }

            previous = c;
        }

        return false;
    }

    /** Length of the text up to its terminator, or -1 when it is not well-formed UTF-8 (every
        multi-byte sequence complete, continuation bytes 10xxxxxx, code points up to U+10FFFF).
        The framework's UTF-8 reader trusts its input and would step over the terminator of a
        truncated sequence, so the text is checked before anything decodes it. */
    int wellFormedUtf8Length (const unsigned char* text, int maximumBytes)
    {
        int i = 0;

        while (i < maximumBytes && text[i] != 0)
        {
            const auto lead = text[i];
            int extra = 0;
            juce::uint32 codePoint = lead;

            if (lead < 0x80)
                extra = 0;
            else if (lead >= 0xc2 && lead <= 0xdf)
                extra = 1, codePoint = lead & 0x1fu;
            else if (lead >= 0xe0 && lead <= 0xef)
                extra = 2, codePoint = lead & 0x0fu;
            else if (lead >= 0xf0 && lead <= 0xf4)
                extra = 3, codePoint = lead & 0x07u;
            else
                return -1; // a stray continuation byte, an overlong lead or beyond U+10FFFF

            if (i + extra >= maximumBytes)
                return -1;

            for (int k = 1; k <= extra; ++k)
            {
                const auto next = text[i + k];
                if ((next & 0xc0u) != 0x80u)
                    return -1;
                codePoint = (codePoint << 6) | (next & 0x3fu);
            }

            if (codePoint > 0x10ffffu)
                return -1;

            i += extra + 1;
        }

        return i;
    }

    /** The stored text as a number, or nothing when it is not one as a whole. */
    std::optional<double> parseNumber (const juce::String& text)
    {
        const auto utf8 = text.trim().toStdString();
        auto first = utf8.data();
        const auto last = utf8.data() + utf8.size();

        if (first != last && *first == '+')
            ++first;

        double value = 0.0;
        const auto [end, error] = std::from_chars (first, last, value);

        if (first == last || error != std::errc() || end != last)
            return std::nullopt;

        return value;
    }

    /** The first "PARAM" child of each id, so a state with many children is still read in
        linear time. */
    class ParamIndex
    {
    public:
        explicit ParamIndex (juce::XmlElement& root)
        {
            for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
                byId.emplace (child->getStringAttribute ("id"), child);
        }

        juce::XmlElement* find (const juce::String& id) const
        {
            const auto it = byId.find (id);
            return it == byId.end() ? nullptr : it->second;
        }

        void add (juce::XmlElement* child) { byId.emplace (child->getStringAttribute ("id"), child); }

    private:
        std::unordered_map<juce::String, juce::XmlElement*> byId;
    };

    void setValue (juce::XmlElement& param, double value)
    {
        param.setAttribute ("value", value);
    }

    double numericValue (const juce::XmlElement& param)
    {
        return parseNumber (param.getStringAttribute ("value")).value_or (0.0);
    }

    /** The saturation-band parameters that older states kept in the EQ bands, with the range each
        is clamped into when moved. */
    struct MigratedField
    {
        const char* suffix;
        double low, high;
    };

    constexpr MigratedField migratedFields[] = {
        { "on", 0.0, 1.0 }, { "type", 0.0, 20.0 }, { "freq", 20.0, 20000.0 }, { "gain", 0.0, 12.0 },
        { "q", 0.1, 10.0 }, { "slope", 0.0, 2.0 }, { "color", 0.0, 5.0 },     { "chan", 0.0, 2.0 },
    };
} // namespace

std::vector<ParameterDefault> collectParameterDefaults (const juce::AudioProcessor& processor)
{
    std::vector<ParameterDefault> defaults;

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        jassert (ranged != nullptr);
        if (ranged == nullptr)
            continue;

        defaults.push_back ({ ranged->getParameterID(), ranged->convertFrom0to1 (ranged->getDefaultValue()),
                              dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr });
    }

    return defaults;
}

std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    const auto* utf8 = static_cast<const unsigned char*> (data) + headerBytes;
    const auto textBytes = wellFormedUtf8Length (utf8, juce::jmin (sizeInBytes - headerBytes, length));

    if (textBytes < 0)
        return {};

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (utf8), textBytes);

    if (nestsTooDeeply (text))
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> migrateStateElement (const juce::XmlElement& stored,
                                                       const std::vector<ParameterDefault>& defaults)
{
    if (! stored.hasTagName (stateRootTag))
        return {};

    auto element = std::make_unique<juce::XmlElement> (stored);

    bool hasKasBands = false, engineIsSaturation = false, hasPultecUnity = false, hasAnyId = false;

    for (auto* child : element->getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        hasAnyId = hasAnyId || id.isNotEmpty();
        hasKasBands = hasKasBands || id.startsWith ("kb");
        hasPultecUnity = hasPultecUnity || id == "pultecUnity";

        if (id == "engine")
            engineIsSaturation = parseNumber (child->getStringAttribute ("value")).value_or (0.0) > 0.5;
    }

    ParamIndex index (*element);

    for (const auto& p : defaults)
    {
        if (auto* param = index.find (p.id))
        {
            if (! param->hasAttribute ("value"))
            {
                setValue (*param, p.value);
                continue;
            }

            const auto number = parseNumber (param->getStringAttribute ("value"));

            if (! number.has_value() || ! std::isfinite (*number))
                setValue (*param, p.value);
            else if (p.isChoice)
                setValue (*param, std::round (*number));
        }
        else
        {
            auto* added = element->createNewChildElement ("PARAM");
            added->setAttribute ("id", p.id);
            setValue (*added, p.value);
            index.add (added);
        }
    }

    if (hasAnyId && ! hasPultecUnity)
        if (auto* unity = index.find ("pultecUnity"))
            setValue (*unity, 0.0);

    if (! hasKasBands && engineIsSaturation)
    {
        for (int n = 1; n <= NB; ++n)
        {
            for (const auto& field : migratedFields)
            {
                auto* from = index.find (bandParameterId (n, field.suffix));
                auto* to = index.find (kasParameterId (n, field.suffix));

                if (from != nullptr && to != nullptr)
                    setValue (*to, juce::jlimit (field.low, field.high, numericValue (*from)));
            }

            if (auto* on = index.find (bandParameterId (n, "on")))
                setValue (*on, 0.0);
        }
    }

    return element;
}

} // namespace corvo
