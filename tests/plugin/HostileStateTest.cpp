// Damaged and crafted settings, as a host hands them over from a project file: a restore must return
// promptly, leave every parameter finite and in range, and leave nothing behind that a later save
// would carry on.

#include "plugin/PluginProcessor.h"
#include "plugin/StateXmlReader.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <optional>
#include <set>
#include <string>

namespace
{
constexpr juce::uint32 magic = 0x21324356; // "VC2!"

juce::MemoryBlock blockFromText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    const auto utf8 = text.toUTF8();
    out.writeInt ((int) utf8.sizeInBytes());
    out.write (utf8.getAddress(), utf8.sizeInBytes());
    return out.getMemoryBlock();
}

juce::MemoryBlock fromBase64 (const char* text)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (out, text));
    return out.getMemoryBlock();
}

/** CPU time of the calling thread: a bound against a hang that a busy machine cannot trip. */
double threadCpuMilliseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

float valueOf (CorvoEQAudioProcessor& p, const juce::String& id)
{
    return p.getParameterTree().getRawParameterValue (id)->load();
}

juce::MemoryBlock saveOf (CorvoEQAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Every parameter finite and inside its range, in its own units and normalised. */
void expectAllFiniteAndInRange (CorvoEQAudioProcessor& p, const std::string& what)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto normalised = param->getValue();
        const auto raw = valueOf (p, ranged->getParameterID());
        const auto& range = ranged->getNormalisableRange();

        EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << what << ": " << ranged->getParameterID();
        EXPECT_TRUE (std::isfinite (raw) && raw >= range.start && raw <= range.end)
            << what << ": " << ranged->getParameterID() << " = " << raw;
    }
}

/** A save holds each parameter once, and loading it into a fresh instance saves the same bytes. */
void expectCleanRoundTrip (CorvoEQAudioProcessor& p, const std::string& what)
{
    const auto first = saveOf (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (first.getData(), (int) first.getSize());
    ASSERT_NE (xml, nullptr) << what;

    std::set<juce::String> ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM")) << what;
        EXPECT_TRUE (ids.insert (child->getStringAttribute ("id")).second)
            << what << ": " << child->getStringAttribute ("id") << " saved twice";
    }
    EXPECT_EQ (ids.size(), (size_t) p.getParameters().size()) << what;

    CorvoEQAudioProcessor other;
    other.setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_TRUE (saveOf (other) == first) << what;
}

juce::String repeated (const juce::String& text, int times)
{
    // A juce::String grows by exactly what is appended, so building a megabyte with it is quadratic.
    std::string out;
    const auto piece = text.toStdString();
    out.reserve (piece.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return juce::String (out);
}

juce::String state (const juce::String& inner)
{
    return "<PARAMETERS>" + inner + "</PARAMETERS>";
}

const juce::String gain3 = R"(<PARAM id="b1_gain" value="3"/>)";

struct HostileCase
{
    std::string what;
    juce::MemoryBlock block;
    /** Expected b1_gain after the restore; nothing when the block must be refused whole. */
    std::optional<float> b1Gain;
};

std::vector<HostileCase> hostileCases()
{
    std::vector<HostileCase> cases;
    const auto text = [&] (std::string what, const juce::String& xml, std::optional<float> gain) {
        cases.push_back ({ std::move (what), blockFromText (xml), gain });
    };

    // Found by fuzzing: a processing instruction inside an element, then text that never ends
    // (the framework's reader spun forever); a block its reader read past the end of; a repeated
    // id whose second value was not a number.
    text ("unterminated text after a PI", "<P><?x?>a", std::nullopt);
    cases.push_back (
        { "heap overread",
          fromBase64 ("VkMyIXsAAAA8UEFSQU1FVEVSUz5rYlI8UEFSQU1FVFJBTSBtJiYmVCYmJiYmI3gAQGAAAFJBTUUSAgAAVCBt"
                      "JiYmJqYmI21FVHBSQU12YSwvAA=="),
          std::nullopt });
    cases.push_back (
        { "repeated id with nan",
          fromBase64 ("VkMyIXsAAAA8UEFSQU1FVEVSUz48UEFSQU0gaWQ9ImIxX2dhaW4iIHZhbHVlPSIyLjYiLz48UEFSQU0gaWQ9Im"
                      "IxX2dhaW4iIHZhbHVlPSJuYW4iLz48UEFSQU0gaWQ9ImtiM19xIiB2YWx1ZT0ia2I5Ii8+PC9QQVJBTUVURVJTPgA="),
          2.6f });

    // Processing instructions, comments and CDATA: harmless where XML allows them, refused where not.
    for (const auto* extra : { "<?pi data?>", "<!-- note -->" })
    {
        text (std::string ("before the root: ") + extra, juce::String (extra) + state (gain3), 3.0f);
        text (std::string ("inside the root: ") + extra, state (juce::String (extra) + gain3 + extra), 3.0f);
        text (std::string ("inside a PARAM: ") + extra,
              state (R"(<PARAM id="b1_gain" value="3">)" + juce::String (extra) + "</PARAM>"), 3.0f);
        text (std::string ("after the root: ") + extra, state (gain3) + extra, 3.0f);
    }
    text ("CDATA inside the root", state ("<![CDATA[<PARAM id=\"b1_gain\" value=\"9\"/>]]>" + gain3), 3.0f);
    text ("CDATA inside a PARAM", state (R"(<PARAM id="b1_gain" value="3"><![CDATA[x]]></PARAM>)"), 3.0f);
    text ("CDATA before the root", "<![CDATA[x]]>" + state (gain3), std::nullopt);
    text ("unterminated CDATA", state ("<![CDATA[" + gain3), std::nullopt);
    text ("unterminated comment", state ("<!-- " + gain3), std::nullopt);
    text ("unterminated PI", state ("<?pi " + gain3), std::nullopt);
    text ("PI named xml inside", state ("<?xml version=\"1.0\"?>" + gain3), std::nullopt);

    // A document type, wherever it stands, is refused: entity definitions could expand a few
    // bytes into gigabytes.
    text ("DOCTYPE before the root", "<!DOCTYPE PARAMETERS>" + state (gain3), std::nullopt);
    text ("DOCTYPE with entities",
          "<!DOCTYPE P [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>" +
              state (R"(<PARAM id="b1_gain" value="&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"/>)"),
          std::nullopt);
    text ("DOCTYPE inside the root", state ("<!DOCTYPE x>" + gain3), std::nullopt);
    text ("DOCTYPE after the root", state (gain3) + "<!DOCTYPE x>", std::nullopt);

    // Entity and character references.
    text ("unterminated named reference", state (R"(<PARAM id="b1_gain" value="3&amp"/>)"), std::nullopt);
    text ("unterminated character reference", state (R"(<PARAM id="b1_gain" value="&#x33"/>)"), std::nullopt);
    text ("undefined entity", state (R"(<PARAM id="b1_gain" value="&three;"/>)"), std::nullopt);
    text ("reference beyond Unicode", state (R"(<PARAM id="b1_gain" value="&#99999999;"/>)"), std::nullopt);
    text ("character reference that spells a number", state (R"(<PARAM id="b1_gain" value="&#x33;"/>)"), 3.0f);
    text ("reference in the text", state (gain3 + "&lt;&amp;&#65;"), 3.0f);
    text ("an entity-only value", state (R"(<PARAM id="b1_gain" value="&amp;"/>)"), 0.0f);

    // Repeated ids: the first one wins, whatever follows.
    const juce::String nanGain = R"(<PARAM id="b1_gain" value="nan"/>)";
    const juce::String bareGain = R"(<PARAM id="b1_gain"/>)";
    text ("valid then nan", state (gain3 + nanGain), 3.0f);
    text ("nan then valid", state (nanGain + gain3), 0.0f);
    text ("valid then no value", state (gain3 + bareGain), 3.0f);
    text ("no value then valid", state (bareGain + gain3), 0.0f);
    text ("valid, nan, valid", state (gain3 + nanGain + R"(<PARAM id="b1_gain" value="-5"/>)"), 3.0f);
    text ("an id repeated 10,000 times", state (gain3 + repeated (R"(<PARAM id="b1_gain" value="inf"/>)", 10000)),
          3.0f);

    // Children of the wrong shape.
    text ("PARAMs without id", state (repeated (R"(<PARAM value="7"/>)", 100) + gain3), 3.0f);
    text (
        "nested PARAMs",
        state (
            R"(<PARAM id="b1_gain" value="3"><PARAM id="b1_gain" value="nan"><PARAM id="b2_gain" value="9"/></PARAM></PARAM>)"),
        3.0f);
    text ("a PARAMETERS inside the root", state (state (R"(<PARAM id="b1_gain" value="9"/>)") + gain3), 3.0f);
    text ("a PARAM under another tag", state (R"(<X><PARAM id="b1_gain" value="9"/></X>)" + gain3), 3.0f);
    std::string manyAttributes;
    for (int i = 0; i < 100000; ++i)
        manyAttributes += " a" + std::to_string (i) + "=\"x\""; // about 1 MB
    text ("1 MB of attributes", state ("<PARAM id=\"b1_gain\" value=\"3\"" + juce::String (manyAttributes) + "/>"),
          3.0f);
    text ("a repeated attribute", state (R"(<PARAM id="b1_gain" value="3" value="4"/>)"), std::nullopt);
    text ("nested 100 deep", state (repeated ("<a>", 100) + repeated ("</a>", 100) + gain3), std::nullopt);
    text ("nested 60 deep", state (repeated ("<a>", 60) + repeated ("</a>", 60) + gain3), 3.0f);
    text ("a declaration naming another encoding",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + state (R"(<PARAM id="b1_gain" value="3"/>)"), 3.0f);
    return cases;
}

/** b1_gain at -7 dB before each restore: a refused block must leave it there. */
std::unique_ptr<CorvoEQAudioProcessor> makeProcessor()
{
    auto p = std::make_unique<CorvoEQAudioProcessor>();
    auto* gain = p->getParameterTree().getParameter ("b1_gain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (-7.0f));
    return p;
}
} // namespace

/** What a restore may take before it counts as a hang: a second of CPU, five times that when the
    sanitizers instrument every memory access. The slowest case (1 MB of attributes) takes about 50 ms
    on a quiet machine, but more than twice that on a 2-core machine loaded by builds and soaks, so a
    tighter bound would fail by chance; an entity blow-up or a quadratic scan of these inputs takes far
    longer than a second. */
#if defined(__SANITIZE_ADDRESS__)
constexpr double hangBoundMs = 5000.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr double hangBoundMs = 5000.0;
#else
constexpr double hangBoundMs = 1000.0;
#endif
#else
constexpr double hangBoundMs = 1000.0;
#endif

TEST (HostileState, EveryRestoreIsPromptFiniteInRangeAndSavesCleanly)
{
    for (const auto& c : hostileCases())
    {
        // The bound is against a hang, not a speed claim: the fastest of three restores counts, and a
        // hang fails all three.
        std::unique_ptr<CorvoEQAudioProcessor> processor;
        auto elapsed = std::numeric_limits<double>::infinity();
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            processor = makeProcessor();
            const auto start = threadCpuMilliseconds();
            processor->setStateInformation (c.block.getData(), (int) c.block.getSize());
            elapsed = std::min (elapsed, threadCpuMilliseconds() - start);
        }

        EXPECT_LT (elapsed, hangBoundMs) << c.what;
        expectAllFiniteAndInRange (*processor, c.what);
        EXPECT_NEAR (valueOf (*processor, "b1_gain"), c.b1Gain.value_or (-7.0f), 1.0e-4f) << c.what;
        EXPECT_EQ (processor->isResetPending(), c.b1Gain.has_value()) << c.what;
        expectCleanRoundTrip (*processor, c.what);
    }
}

TEST (HostileState, TheReaderKeepsTheRootAndItsChildrensIdAndValueOnly)
{
    const juce::String text = R"(<?xml version="1.0" encoding="UTF-8"?>
        <PARAMETERS version="9"><!-- c --><PARAM id="b1_gain" value="&#x2D;3" extra="x">text<deep id="q"/></PARAM>
        <OTHER id="kb1_on"/><PARAM value="1"/></PARAMETERS>)";
    const auto read = corvo::readStateXml (text.toRawUTF8(), text.getNumBytesAsUTF8());

    ASSERT_NE (read.element, nullptr) << read.problem;
    EXPECT_EQ (read.element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               R"(<PARAMETERS><PARAM id="b1_gain" value="-3"/><OTHER id="kb1_on"/><PARAM value="1"/></PARAMETERS>)");

    const auto broken = corvo::readStateXml ("<P><?x?>a", 9);
    EXPECT_EQ (broken.element, nullptr);
    EXPECT_TRUE (broken.problem.startsWith ("is not well-formed XML (line 1")) << broken.problem;
}
