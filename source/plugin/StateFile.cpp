#include "plugin/StateFile.h"

#include "parameters/ParameterCatalogue.h"
#include "plugin/StateXmlReader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace corvo
{

namespace
{
    constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!" read little-endian
    constexpr int headerBytes = 8;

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
        explicit ParamIndex (const juce::XmlElement& root)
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

void sortStateLikeParameters (juce::ValueTree& state, const std::vector<ParameterDefault>& defaults)
{
    struct ParameterOrder
    {
        std::unordered_map<juce::String, size_t> position;

        size_t of (const juce::ValueTree& child) const
        {
            const auto it = position.find (child.getProperty ("id").toString());
            return it == position.end() ? position.size() : it->second;
        }

        int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
        {
            const auto pa = of (a), pb = of (b);
            return pa < pb ? -1 : (pa > pb ? 1 : 0);
        }
    } order;

    for (size_t i = 0; i < defaults.size(); ++i)
        order.position.emplace (defaults[i].id, i);

    state.sort (order, nullptr, true);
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

    // The text ends at the stated length, the end of the block or its zero terminator, whichever
    // comes first.
    const auto* text = static_cast<const char*> (data) + headerBytes;
    const auto available = (std::size_t) juce::jmin (sizeInBytes - headerBytes, length);
    const auto* terminator = static_cast<const char*> (std::memchr (text, 0, available));
    const auto textBytes = terminator != nullptr ? (std::size_t) (terminator - text) : available;

    return readStateXml (text, textBytes).element;
}

std::unique_ptr<juce::XmlElement> migrateStateElement (const juce::XmlElement& stored,
                                                       const std::vector<ParameterDefault>& defaults)
{
    if (! stored.hasTagName (stateRootTag))
        return {};

    // What the stored children say about the layout they were saved in. Any child counts, whatever
    // its tag; where an id repeats, its first child decides, as for the values below.
    bool hasKasBands = false, hasEngine = false, engineIsSaturation = false, hasPultecUnity = false, hasAnyId = false;

    for (auto* child : stored.getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        hasAnyId = hasAnyId || id.isNotEmpty();
        hasKasBands = hasKasBands || id.startsWith ("kb");
        hasPultecUnity = hasPultecUnity || id == "pultecUnity";

        if (id == "engine" && ! hasEngine)
        {
            hasEngine = true;
            engineIsSaturation = parseNumber (child->getStringAttribute ("value")).value_or (0.0) > 0.5;
        }
    }

    // The restored tree is built afresh: exactly one "PARAM" per parameter, in catalogue order,
    // holding the first stored "PARAM" of its id, validated. Later children with the same id,
    // children of other tags, "PARAM"s without an id and ids no parameter has are dropped: they
    // would have no effect, but the framework's restore reads every child, so a repeated id could
    // bring an unvalidated value in, and what is not dropped here is written into every later save.
    const ParamIndex storedParams (stored);
    auto element = std::make_unique<juce::XmlElement> (stateRootTag);
    ParamIndex index (*element);

    for (const auto& p : defaults)
    {
        auto* param = element->createNewChildElement ("PARAM");
        param->setAttribute ("id", p.id);
        index.add (param);

        const auto* storedParam = storedParams.find (p.id);
        const auto number =
            storedParam != nullptr ? parseNumber (storedParam->getStringAttribute ("value")) : std::optional<double>();

        if (! number.has_value() || ! std::isfinite (*number))
            setValue (*param, p.value); // missing, not a number or not finite: the default
        else
            setValue (*param, p.isChoice ? std::round (*number) : *number);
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
