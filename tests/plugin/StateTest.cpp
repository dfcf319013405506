/*
 * Tests saving and restoring the processor's parameter state. Restoring an XML tree replaces every
 * parameter, fills in what is missing, checks each stored value on its own, and moves older EQ
 * bands into saturation bands when none are stored. Binary blocks are a magic word, a stated
 * length and UTF-8 XML text, and a malformed block changes nothing and requests no reset.
 * StateFixture wraps one processor with helpers that set values in their own units and compare
 * every value against a fresh instance's defaults. Other tests cover byte-identical
 * save/load/save, the reset request a restore leaves for the next block, and restores running
 * while another thread processes audio.
 */
#include "plugin/PluginProcessor.h"
#include "plugin/StateFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>

namespace
{
class StateFixture : public ::testing::Test
{
protected:
    CorvoEQAudioProcessor processor;

    // Reads the raw value, in the parameter's own units.
    float value (const juce::String& id) { return processor.getParameterTree().getRawParameterValue (id)->load(); }

    void set (const juce::String& id, float v)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        // Converts to the normalised 0..1 range before setting, so the host is notified as on a
        // real edit.
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    std::vector<float> allValues()
    {
        std::vector<float> v;
        for (auto* p : processor.getParameters())
            v.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getValue()));
        return v;
    }

    /** Values every parameter has in a fresh instance. */
    static std::vector<float> defaultValues()
    {
        // A fresh instance on each call, so edits made in the fixture never leak into the
        // defaults.
        CorvoEQAudioProcessor fresh;
        std::vector<float> v;
        for (auto* p : fresh.getParameters())
            v.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getValue()));
        return v;
    }

    bool restoreText (const juce::String& xmlText)
    {
        const auto xml = juce::parseXML (xmlText);
        EXPECT_NE (xml, nullptr) << xmlText;
        // Returns false on unparseable text instead of restoring from a null tree; the EXPECT
        // marks the test text itself as faulty.
        return xml != nullptr && processor.restoreStateFromXml (*xml);
    }

    void expectDefaultsExcept (const std::map<juce::String, float>& changed)
    {
        const auto defaults = defaultValues();
        const auto& params = processor.getParameters();

        for (int i = 0; i < params.size(); ++i)
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID();
            const auto it = changed.find (id);
            const auto expected = it != changed.end() ? it->second : defaults[(size_t) i];
            // The tolerance is relative with a floor of 1. A value of 500 may differ by 0.05;
            // values near 0 by 1e-4.
            EXPECT_NEAR (value (id), expected, 1.0e-4f * std::max (1.0f, std::abs (expected))) << id;
        }
    }
};

// Written first in every block built here; MalformedBlocksAreIgnored changes it by one to test
// rejection.
constexpr juce::uint32 magic = 0x21324356; // "VC2!"

juce::MemoryBlock blockFromText (const juce::String& text, juce::uint32 magicWord = magic,
                                 std::optional<juce::uint32> statedLength = std::nullopt)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magicWord);
    const auto utf8 = text.toUTF8();
    // sizeInBytes includes the terminating null, so the text written carries its terminator.
    const auto bytes = (int) utf8.sizeInBytes();
    // statedLength changes only the length field; the full text is still written after it.
    out.writeInt ((int) statedLength.value_or ((juce::uint32) bytes));
    out.write (utf8.getAddress(), (size_t) bytes);
    return out.getMemoryBlock();
}
} // namespace

TEST_F (StateFixture, APartialOldStateFillsDefaultsAndKeepsTheAmplifierGain)
{
    // A non-default value set before restoring, which the restore must overwrite.
    set ("b5_gain", 7.0f); // must not survive: restoring replaces the whole tree
    ASSERT_TRUE (restoreText (R"(<PARAMETERS><PARAM id="b1_freq" value="1000"/></PARAMETERS>)"));

    // pultecUnity is 1 after restoring an empty tree, yet a tree with other children but no
    // pultecUnity restores it as 0.
    expectDefaultsExcept ({ { "b1_freq", 1000.0f }, { "pultecUnity", 0.0f } });
}

TEST_F (StateFixture, TheDefaultPresetResetsEverything)
{
    set ("b5_gain", 7.0f);
    set ("pultecUnity", 0.0f);
    set ("phaseMode", 2.0f);

    ASSERT_TRUE (processor.restoreStateFromXml (juce::XmlElement ("PARAMETERS")));
    expectDefaultsExcept ({});
    EXPECT_EQ (value ("pultecUnity"), 1.0f);
}

TEST_F (StateFixture, EqBandsMoveToSaturationBandsInStatesWithoutThatLayer)
{
    // engine 1 with b2 values and no kb entries triggers the move of EQ bands into saturation
    // bands.
    ASSERT_TRUE (restoreText (R"(<PARAMETERS>
        <PARAM id="engine" value="1"/>
        <PARAM id="b2_on" value="1"/> <PARAM id="b2_gain" value="18"/> <PARAM id="b2_q" value="40"/>
        <PARAM id="b2_slope" value="7"/> <PARAM id="b2_type" value="2"/> <PARAM id="b2_freq" value="3000"/>
        <PARAM id="b2_color" value="4"/> <PARAM id="b2_chan" value="1"/>
        <PARAM id="b3_gain" value="-6"/>
        <PARAM id="pultecUnity" value="1"/>
    </PARAMETERS>)"));

    // The b2 values keep what was stored, while their kb2 copies are clamped: gain 18 to 12, q 40
    // to 10, slope 7 to 2.
    expectDefaultsExcept ({
        { "engine", 1.0f },
        { "b2_gain", 18.0f },
        { "b2_q", 40.0f },
        { "b2_slope", 7.0f },
        { "b2_type", 2.0f },
        { "b2_freq", 3000.0f },
        { "b2_color", 4.0f },
        { "b2_chan", 1.0f },
        { "b3_gain", -6.0f },
        { "kb2_on", 1.0f },
        { "kb2_gain", 12.0f },
        { "kb2_q", 10.0f },
        { "kb2_slope", 2.0f },
        { "kb2_type", 2.0f },
        { "kb2_freq", 3000.0f },
        { "kb2_color", 4.0f },
        { "kb2_chan", 1.0f },
        { "kb3_gain", 0.0f }, // a negative gain clamps to the unipolar floor
    });
    // The moved band is switched off on the EQ side; kb2_on carries the 1.
    EXPECT_EQ (value ("b2_on"), 0.0f);
}

TEST_F (StateFixture, NoLayerMigrationWhenSaturationBandsAreStored)
{
    ASSERT_TRUE (restoreText (R"(<PARAMETERS>
        <PARAM id="engine" value="1"/> <PARAM id="b2_on" value="1"/> <PARAM id="b2_gain" value="5"/>
        <PARAM id="kb7_gain" value="3"/> <PARAM id="pultecUnity" value="1"/>
    </PARAMETERS>)"));

    // One stored kb entry is enough to skip the move; b2 keeps its on state and gain.
    expectDefaultsExcept ({ { "engine", 1.0f }, { "b2_on", 1.0f }, { "b2_gain", 5.0f }, { "kb7_gain", 3.0f } });
}

TEST_F (StateFixture, StoredValuesAreValidatedOneByOne)
{
    ASSERT_TRUE (restoreText (R"(<PARAMETERS>
        <PARAM id="b1_type" value="2.6"/>    <PARAM id="b2_type" value="2.4"/>   <PARAM id="b3_slope" value="-0.6"/>
        <PARAM id="b1_gain" value="nan"/>    <PARAM id="b2_gain" value="inf"/>   <PARAM id="b3_gain" value="twelve"/>
        <PARAM id="b4_gain" value=""/>       <PARAM id="b5_gain"/>               <PARAM id="b6_gain" value=" 4.5 "/>
        <PARAM id="b7_gain" value="99"/>     <PARAM id="output" value="-1e999"/> <PARAM id="b8_freq" value="+500"/>
        <PARAM id="mystery" value="3"/>      <PARAM id="pultecUnity" value="1"/>
    </PARAMETERS>)"));

    // 2.6 rounds to 3 and 2.4 to 2, 99 clamps to 18, and padded or signed numbers are read. nan,
    // inf, non-numbers, empty or absent values and -1e999 leave their parameters at the default.
    expectDefaultsExcept (
        { { "b1_type", 3.0f }, { "b2_type", 2.0f }, { "b6_gain", 4.5f }, { "b7_gain", 18.0f }, { "b8_freq", 500.0f } });

    // An unknown child changes nothing and is not carried into later saves.
    juce::MemoryBlock saved;
    // Saves after the restore and parses the block back, to check what a later save contains.
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "mystery"), nullptr);
}

TEST_F (StateFixture, SaveLoadSaveIsByteIdentical)
{
    // Mixes choices, a switch and fractional values (1234.5, 0.707, 33.3), so rounding on either
    // side of the save would show.
    const std::vector<std::pair<const char*, float>> edits {
        { "b3_freq", 1234.5f },  { "b3_q", 0.707f },      { "b3_gain", -3.3f },
        { "b3_type", 5.0f },     { "phaseMode", 2.0f },   { "kb9_on", 1.0f },
        { "b20_dynAtk", 0.37f }, { "pultecUnity", 0.0f }, { "satMix", 33.3f },
    };
    for (const auto& [id, v] : edits)
        set (id, v);

    juce::MemoryBlock first;
    processor.getStateInformation (first);

    CorvoEQAudioProcessor other;
    other.setStateInformation (first.getData(), (int) first.getSize());

    juce::MemoryBlock second;
    other.getStateInformation (second);
    // MemoryBlock equality compares size and every byte.
    EXPECT_TRUE (first == second);

    // The DSP reads values in their own units; those must survive exactly.
    const auto& catalogue = corvo::parameterCatalogue();
    // Exact equality in own units, parameter by parameter, between the original and the restored
    // instance.
    for (const auto& spec : catalogue)
        EXPECT_EQ (value (spec.id), other.getParameterTree().getRawParameterValue (spec.id)->load()) << spec.id;
}

TEST_F (StateFixture, ARestoreAsksTheNextBlockToClearState)
{
    EXPECT_FALSE (processor.isResetPending());
    ASSERT_TRUE (processor.restoreStateFromXml (juce::XmlElement ("PARAMETERS")));
    // The restore only marks the reset; nothing is cleared until a block runs.
    EXPECT_TRUE (processor.isResetPending());

    // Prepared before processBlock, as a host would, so the block that clears the request is a
    // normal one.
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_FALSE (processor.isResetPending());
}

TEST_F (StateFixture, StatesRestoredWhileAudioPlaysOnAnotherThreadLandWhole)
{
    // A host restoring a project while audio runs: the message thread loads two saved states in
    // turn (one of them in a FIR mode, so the design worker runs too) while the audio thread
    // processes. The output stays finite and the last state restored is the one in force. A
    // ThreadSanitizer build (scripts/tsan.sh) checks the hand-over itself.
    set ("b2_on", 1.0f);
    // Saved in linear phase with b2_gain 9 and dynamics on band 5 still off; b5_dynOn is set only
    // after this save.
    set ("b2_gain", 9.0f);
    set ("phaseMode", 2.0f);
    juce::MemoryBlock linear;
    processor.getStateInformation (linear);
    set ("b2_gain", -6.0f);
    set ("phaseMode", 0.0f);
    set ("b5_dynOn", 1.0f);
    juce::MemoryBlock minimum;
    processor.getStateInformation (minimum);

    processor.setRateAndBufferSizeDetails (48000.0, 128);
    // Prepared at 128 so the audio thread's buffers match the prepared size.
    processor.prepareToPlay (48000.0, 128);
    std::atomic<bool> stop { false }, finite { true };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 128);
            juce::MidiBuffer midi;
            for (int n = 0; ! stop.load(); ++n)
            {
                for (int c = 0; c < 2; ++c)
                    for (int k = 0; k < 128; ++k)
                        buffer.setSample (c, k, (float) std::sin (0.05 * (n * 128 + k)));
                processor.processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int k = 0; k < 128; ++k)
                        if (! std::isfinite (buffer.getSample (c, k)))
                            finite = false;
                // The pause lets the message thread's restores land between and during blocks.
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });
    // 40 restores, alternating and 3 ms apart; the loop's last is `minimum`, so the final restore
    // below decides the state in force.
    for (int i = 0; i < 40; ++i)
    {
        const auto& state = i % 2 == 0 ? linear : minimum;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
    }
    processor.setStateInformation (linear.getData(), (int) linear.getSize());
    // 20 ms of further blocks, enough for the last restore to take effect before the thread stops.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    stop = true;
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_EQ (value ("b2_gain"), 9.0f);
    EXPECT_EQ (value ("phaseMode"), 2.0f);
    // 0 because the linear state was saved before band 5's dynamics were switched on.
    EXPECT_EQ (value ("b5_dynOn"), 0.0f);
}

TEST_F (StateFixture, MalformedBlocksAreIgnored)
{
    // Non-default values, so a block that wrongly reset to defaults would show.
    set ("b4_gain", 6.0f);
    set ("phaseMode", 1.0f);
    const auto before = allValues();

    const juce::String good = R"(<PARAMETERS><PARAM id="b4_gain" value="-9"/></PARAMETERS>)";
    // Well-formed, but nested far beyond any state of ours (parsing recurses per level).
    juce::String deep;
    // 5000 nested elements inside the root element.
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";
    for (int i = 0; i < 5000; ++i)
        deep << "</a>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };

    const auto truncated = [&]
    {
        auto b = blockFromText (good);
        // Cuts the last 20 bytes while the length field still states the full text.
        b.setSize (b.getSize() - 20);
        return b;
    }();

    // A multi-byte UTF-8 lead with no continuation right before the terminator: a reader that
    // trusts the lead byte steps past the end of the block.
    const auto brokenUtf8 = [&]
    {
        auto b = blockFromText (R"(<PARAMETERS><PARAM id="b4_gain" value="-9"/></PARAMETERS>)");
        // The stated length still covers the whole text; only that one byte differs from the good
        // block.
        static_cast<char*> (b.getData())[b.getSize() - 2] = (char) 0xf0;
        return b;
    }();

    const std::vector<Case> cases {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock ("VC2!\x04\0\0\0", 8) },
        { "wrong magic", blockFromText (good, magic + 1) },
        { "zero length", blockFromText (good, magic, 0u) },
        { "top-bit length", blockFromText (good, magic, 0x80000010u) },
        { "truncated text", truncated },
        { "not XML", blockFromText ("this is not xml at all") },
        { "broken UTF-8", brokenUtf8 },
        { "wrong root", blockFromText (R"(<SETTINGS><PARAM id="b4_gain" value="-9"/></SETTINGS>)") },
        { "nested too deeply", blockFromText ("<PARAMETERS>" + deep + "</PARAMETERS>") },
    };

    for (const auto& c : cases)
    {
        // Each block must leave every value as it was and request no reset.
        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (allValues(), before) << c.what;
        EXPECT_FALSE (processor.isResetPending()) << c.what;
    }

    // The same text in a well-formed block is accepted, so the cases above fail for their fault.
    const auto ok = blockFromText (good);
    // The same text in a well-formed block takes effect, so the failures above come from each
    // block's fault.
    processor.setStateInformation (ok.getData(), (int) ok.getSize());
    EXPECT_EQ (value ("b4_gain"), -9.0f);
}

TEST (StateFile, DefaultsAreSnappedValuesInTheParametersOwnUnits)
{
    CorvoEQAudioProcessor p;
    const auto defaults = corvo::collectParameterDefaults (p);
    // Exactly 527 parameters get a default.
    ASSERT_EQ (defaults.size(), 527u);

    std::map<juce::String, corvo::ParameterDefault> byId;
    // Keyed by id for lookup; a later duplicate id would overwrite an earlier one.
    for (const auto& d : defaults)
        byId[d.id] = d;

    EXPECT_NEAR (byId["b1_dynAtk"].value, 12.4f, 1.0e-4f);
    EXPECT_NEAR (byId["b24_freq"].value, 18000.0f, 0.01f);
    // airTone is a choice whose default index is 1.
    EXPECT_EQ (byId["airTone"].value, 1.0f);
    EXPECT_TRUE (byId["airTone"].isChoice);
    // pultecUnity defaults to 1 but is not flagged as a choice.
    EXPECT_FALSE (byId["pultecUnity"].isChoice);
    EXPECT_EQ (byId["pultecUnity"].value, 1.0f);
}
