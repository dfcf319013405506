// Relays and attachments speaking the front-end library's protocol: initial updates, values both
// ways for the three kinds, gestures.

#include "EditorTestFixture.h"
#include "editor/RelayIds.h"
#include "parameters/ParameterCatalogue.h"

#include <set>

namespace
{
using namespace corvo::testing;
using Relays = EditorFixture;

// Builds a relay message. "value" is left out when void, so requestInitialUpdate and the drag
// events carry only their eventType.
juce::var event (const juce::String& type, const juce::var& value = {})
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("eventType", type);
    if (! value.isVoid())
        object->setProperty ("value", value);
    return juce::var (object);
}

/** Counts the host-side gestures of one parameter. */
struct GestureCounter : juce::AudioProcessorListener
{
    // With the default −1 no parameter matches, so nothing is counted until parameterIndex is set.
    // Each callback counts only its own parameter.
    int parameterIndex = -1, begun = 0, ended = 0, changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        changes += index == parameterIndex ? 1 : 0;
    }
    // The listener interface requires this callback; these tests do not count it.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        begun += index == parameterIndex ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ended += index == parameterIndex ? 1 : 0;
    }
};

// The reply is sent while the page message is handled: both events are read without pumping. The
// properties come first, then the current value in the parameter's own units.
TEST_F (Relays, InitialUpdateSendsPropertiesThenTheValue)
{
    pagePosts ("__juce__sliderb1_freq", event ("requestInitialUpdate"));
    const auto sent = view->take ("__juce__sliderb1_freq");
    ASSERT_EQ (sent.size(), 2u);
    const auto& properties = sent[0].payload;
    EXPECT_EQ (properties["eventType"].toString(), "propertiesChanged");
    auto* parameter = processor.getParameterTree().getParameter ("b1_freq");
    const auto& range = parameter->getNormalisableRange();
    EXPECT_EQ ((float) properties["start"], range.start);
    EXPECT_EQ ((float) properties["end"], range.end);
    EXPECT_FLOAT_EQ ((float) properties["skew"], range.skew);
    EXPECT_EQ ((int) properties["parameterIndex"], parameter->getParameterIndex());
    EXPECT_EQ (sent[1].payload["eventType"].toString(), "valueChanged");
    EXPECT_FLOAT_EQ ((float) sent[1].payload["value"], parameter->convertFrom0to1 (parameter->getValue()));

    // The combo box's properties list every choice the parameter has, so the page can fill its
    // menu.
    pagePosts ("__juce__comboBoxb1_type", event ("requestInitialUpdate"));
    const auto combo = view->take ("__juce__comboBoxb1_type");
    ASSERT_EQ (combo.size(), 2u);
    EXPECT_EQ (combo[0].payload["choices"].size(),
               dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterTree().getParameter ("b1_type"))
                   ->choices.size());
}

// Values in both directions are in the parameter's own range (dB here), not 0 to 1.
TEST_F (Relays, SliderValuesTravelBothWaysInTheParametersUnits)
{
    auto* parameter = processor.getParameterTree().getParameter ("b2_gain");

    // Page to host: the library sends the scaled value (its normalised value mapped through the
    // range's skew); the parameter takes it.
    pagePosts ("__juce__sliderb2_gain", event ("valueChanged", 6.5));
    EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), 6.5f);

    // Host to page: automation arrives as a valueChanged event with the value in dB.
    view->events.clear();
    // The posted work is run by pumping before the events are read. The last event of the batch
    // carries the newest value.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (-3.0f));
    pumpMessages();
    const auto sent = view->take ("__juce__sliderb2_gain");
    ASSERT_FALSE (sent.empty());
    EXPECT_FLOAT_EQ ((float) sent.back().payload["value"], -3.0f);
}

// Inside a drag, the two value changes fall between one begin and one end. A lone valueChanged
// outside a drag is wrapped in its own begin and end.
TEST_F (Relays, DragGesturesBecomeHostGestures)
{
    auto* parameter = processor.getParameterTree().getParameter ("b3_freq");
    GestureCounter counter;
    counter.parameterIndex = parameter->getParameterIndex();
    // The listener is registered through the AudioProcessor base, whose listeners receive both
    // parameter changes and gesture callbacks.
    static_cast<juce::AudioProcessor&> (processor).addListener (&counter);

    pagePosts ("__juce__sliderb3_freq", event ("sliderDragStarted"));
    pagePosts ("__juce__sliderb3_freq", event ("valueChanged", 500.0));
    pagePosts ("__juce__sliderb3_freq", event ("valueChanged", 600.0));
    pagePosts ("__juce__sliderb3_freq", event ("sliderDragEnded"));
    EXPECT_EQ (counter.begun, 1);
    EXPECT_EQ (counter.ended, 1);
    EXPECT_EQ (counter.changes, 2);

    // A value outside a drag is a gesture of its own.
    pagePosts ("__juce__sliderb3_freq", event ("valueChanged", 700.0));
    EXPECT_EQ (counter.begun, 2);
    EXPECT_EQ (counter.ended, 2);
    static_cast<juce::AudioProcessor&> (processor).removeListener (&counter);
    // A tolerance of 0.5 allows for the trip through the normalised value.
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 700.0f, 0.5f);
}

// A toggle travels as a bool. A choice travels as index / (choices − 1), so 4 / (n − 1) gives
// index 4, and index 2 comes back as 2 / (n − 1).
TEST_F (Relays, TogglesAndChoicesTravelBothWays)
{
    auto& tree = processor.getParameterTree();
    auto* toggle = tree.getParameter ("b5_dynOn");
    auto* choice = tree.getParameter ("b5_type");
    const auto numChoices = dynamic_cast<juce::AudioParameterChoice*> (choice)->choices.size();

    pagePosts ("__juce__toggleb5_dynOn", event ("valueChanged", true));
    EXPECT_EQ (toggle->getValue(), 1.0f);

    // The library sends index / (choices - 1).
    pagePosts ("__juce__comboBoxb5_type", event ("valueChanged", 4.0 / (numChoices - 1)));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (choice)->getIndex(), 4);

    view->events.clear();
    toggle->setValueNotifyingHost (0.0f);
    choice->setValueNotifyingHost (choice->convertTo0to1 (2.0f));
    pumpMessages();
    const auto toggleSent = view->take ("__juce__toggleb5_dynOn");
    ASSERT_FALSE (toggleSent.empty());
    EXPECT_EQ (toggleSent.back().payload["value"], juce::var (false));
    const auto comboSent = view->take ("__juce__comboBoxb5_type");
    ASSERT_FALSE (comboSent.empty());
    EXPECT_NEAR ((double) comboSent.back().payload["value"], 2.0 / (numChoices - 1), 1e-6);
}

// A change made while the page is hidden is never delivered, and it leaves nothing waiting for
// later.
TEST_F (Relays, NothingReachesAHiddenPageAndEventsWaitForTheLoad)
{
    view->visibleForTest = false;
    processor.getParameterTree().getParameter ("tilt")->setValueNotifyingHost (0.7f);
    pumpMessages();
    EXPECT_TRUE (view->take ("__juce__slidertilt").empty());

    // A new page: events wait until the page shows it listens (its first message), then arrive in
    // order, before the answers to that message.
    view->visibleForTest = true;
    browser().goToURL ("juce://juce.backend/");
    processor.getParameterTree().getParameter ("tilt")->setValueNotifyingHost (0.2f);
    pumpMessages();
    EXPECT_TRUE (view->events.empty());
    pagePosts ("__juce__slidertilt", event ("requestInitialUpdate"));
    const auto sent = view->take ("__juce__slidertilt");
    // There are three events: the one change queued since the reload, then the initial update's
    // pair. The queued change goes out before the reply to the page's first message.
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0].payload["eventType"].toString(), "valueChanged");
    EXPECT_EQ (sent[1].payload["eventType"].toString(), "propertiesChanged");
    EXPECT_EQ (sent[2].payload["eventType"].toString(), "valueChanged");
}

} // namespace

namespace
{
// There must be no duplicate ids and every id must be found in the catalogue, with the same total
// count. The kind maps as follows: toggle to toggle, choice to comboBox, anything else to slider.
TEST (RelayIds, BindEveryCatalogueParameterOnceWithItsKind)
{
    const auto& catalogue = corvo::parameterCatalogue();
    const auto& relays = corvo::editorRelayIds();
    ASSERT_EQ (relays.size(), catalogue.size());

    std::set<juce::String> seen;
    for (const auto& [id, kind] : relays)
    {
        EXPECT_TRUE (seen.insert (id).second) << id << " is bound twice";
        const auto index = corvo::findParameterIndex (id);
        ASSERT_GE (index, 0) << id;
        const auto expected = catalogue[(size_t) index].kind == corvo::ParameterKind::toggle ? corvo::RelayKind::toggle
                              : catalogue[(size_t) index].kind == corvo::ParameterKind::choice
                                  ? corvo::RelayKind::comboBox
                                  : corvo::RelayKind::slider;
        EXPECT_EQ (kind, expected) << id;
    }
}
} // namespace
