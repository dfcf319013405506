// The six native functions as the page calls them, the size rules they drive, and the editor's
// construction and destruction contract.

#include "EditorTestFixture.h"
#include "editor/EditorSizing.h"

namespace
{
using namespace corvo::testing;
using Functions = EditorFixture;

TEST_F (Functions, ResizeToClampsTheWidthAndKeepsTheRatio)
{
    struct Case
    {
        // Held as a var so that whole numbers, fractions and text all reach the function the way
        // the page can send them.
        juce::var width;
        int expectedWidth, expectedHeight;
    };
    // Trace of the cases: 5000 is clamped to 2080, and 2080 × 620 / 1040 = 1240. 100 is raised to
    // the minimum 780, giving 465. The text "wide" also ends at the minimum 780 × 465, the same as
    // an out-of-range number.
    const Case cases[] = {
        { 5000, 2080, 1240 }, { 100, 780, 465 }, { 1300.5, 1301, 776 }, { "wide", 780, 465 }, { 1040, 1040, 620 },
    };
    for (const auto& c : cases)
    {
        // Each call returns "ok", including the one with text or an out-of-range number, so the
        // page never gets an error for a bad width.
        EXPECT_EQ (call ("resizeTo", { c.width }), juce::var ("ok"));
        EXPECT_EQ (editor->getWidth(), c.expectedWidth) << c.width.toString();
        EXPECT_EQ (editor->getHeight(), c.expectedHeight) << c.width.toString();
    }
    // No argument: the default width.
    call ("resizeTo", { 2000 });
    // The editor is first moved to 2000 so that the return to 1040 with no argument can only come
    // from the default.
    call ("resizeTo");
    EXPECT_EQ (editor->getWidth(), 1040);
}

// The open ratio comes from 1040 × 775. The limits are the width bounds at that ratio: 780 gives
// 581 (581.25 truncated), and 2080 gives 1550.
TEST_F (Functions, SetPultecOpenChangesTheHeightAndTheLimits)
{
    EXPECT_EQ (call ("setPultecOpen", { true }), juce::var ("ok"));
    EXPECT_EQ (editor->getWidth(), 1040);
    EXPECT_EQ (editor->getHeight(), 775);
    auto* constrainer = editor->getConstrainer();
    EXPECT_EQ (constrainer->getMinimumHeight(), 581);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1550);

    // While open, a width request follows the open ratio.
    call ("resizeTo", { 2080 });
    // 2080 at the open ratio gives 1550, the open maximum, not the closed 1240.
    EXPECT_EQ (editor->getHeight(), 1550);

    // Closing keeps the width at 2080 and returns to the closed ratio, so the height is 1240.
    call ("setPultecOpen", { false });
    EXPECT_EQ (editor->getHeight(), 1240);
    call ("resizeTo", { 1040 });
    // No argument reads as closed: at width 1040 the height and the minimum fall back to the
    // closed values.
    call ("setPultecOpen");
    EXPECT_EQ (editor->getHeight(), 620);
    EXPECT_EQ (constrainer->getMinimumHeight(), 465);
}

// Fractions are truncated toward zero (7.9 gives 7, −0.5 gives 0). 40 is stored as sent. No
// argument stores −1, the same value that ends a solo.
TEST_F (Functions, SoloBandStoresTheTruncatedIndex)
{
    struct Case
    {
        juce::Array<juce::var> args;
        int expected;
    };
    const Case cases[] = { { { 5 }, 5 }, { { 7.9 }, 7 }, { { -0.5 }, 0 }, { { 40 }, 40 }, { {}, -1 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (call ("soloBand", c.args), juce::var ("ok"));
        EXPECT_EQ (processor.getSoloRequest(), c.expected);
    }
}

// The value follows preparation. 0 means no rate is known yet.
TEST_F (Functions, GetHostFsIsZeroUntilPreparedThenTheHostRate)
{
    EXPECT_EQ ((double) call ("getHostFs"), 0.0);
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ ((double) call ("getHostFs"), 48000.0);
}

// This function answers true rather than the "ok" the sizing functions return.
TEST_F (Functions, PresetDefaultReturnsEveryParameterToItsDefault)
{
    auto* gain = processor.getParameterTree().getParameter ("b1_gain");
    gain->setValueNotifyingHost (0.9f);
    EXPECT_EQ (call ("presetDefault"), juce::var (true));
    EXPECT_FLOAT_EQ (gain->getValue(), gain->getDefaultValue());
}

// "skipped" is a successful answer, not an error; the page gets a reply either way.
TEST_F (Functions, ReturnFocusToHostSkipsWithoutANativeWindow)
{
    // The editor is not on screen here: nothing has the focus to give back.
    EXPECT_EQ (call ("returnFocusToHost"), juce::var ("skipped"));
}

// No "__juce__complete" carries resultId 99, so a call to an unknown name leaves the page's
// promise without an answer.
TEST_F (Functions, UnknownFunctionsAndAnswersToAReloadedPageGoNowhere)
{
    auto* invoke = new juce::DynamicObject();
    invoke->setProperty ("name", "noSuchFunction");
    invoke->setProperty ("resultId", 99);
    pagePosts ("__juce__invoke", juce::var (invoke));
    pumpMessages();
    EXPECT_TRUE (view->take ("__juce__complete").empty());
}

// The attachment count equals the three relay counts added together (250 + 77 + 200 = 527), one
// per relay. Destroying the editor alone must reset the solo request to −1.
TEST_F (Functions, ClosingTheEditorEndsTheAuditionAndDestroysEverything)
{
    call ("soloBand", { 3 });
    EXPECT_EQ (editor->getNumSliderRelays(), 250);
    EXPECT_EQ (editor->getNumToggleRelays(), 77);
    EXPECT_EQ (editor->getNumComboRelays(), 200);
    EXPECT_EQ (editor->getNumAttachments(), 527);
    editor = nullptr;
    EXPECT_EQ (processor.getSoloRequest(), -1);
}

// The editor is built directly here, without the fixture's page-load handling, to check its state
// straight after construction.
TEST (EditorConstruction, BrowserStartsAtTheResourceRootWithTheBackendScript)
{
    CorvoEQAudioProcessor processor;
    RecordingView* view = nullptr;
    CorvoEQAudioProcessorEditor editor (processor,
                                        [&view]
                                        {
                                            auto v = std::make_unique<RecordingView>();
                                            view = v.get();
                                            return v;
                                        });
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->urls, juce::StringArray ("juce://juce.backend/"));
    EXPECT_EQ (editor.getWidth(), 1040);
    EXPECT_EQ (editor.getHeight(), 620);
    EXPECT_TRUE (editor.isResizable());
    // 1040 / 620 = 1.6774193548387097, the closed ratio that resizeTo keeps.
    EXPECT_NEAR (editor.getConstrainer()->getFixedAspectRatio(), 1.6774193548387097, 1e-12);

    // The injected backend carries the lists in the generated order.
    const auto data = editor.getBrowser()->getInitialisationData();
    EXPECT_EQ (data["__juce__platform"][0].toString(), "linux");
    const auto* functions = data["__juce__functions"].getArray();
    ASSERT_NE (functions, nullptr);
    EXPECT_EQ (juce::JSON::toString (*functions, true),
               R"(["returnFocusToHost", "setPultecOpen", "resizeTo", "soloBand", "presetDefault", "getHostFs"])");
    EXPECT_EQ (data["__juce__sliders"][0].toString(), "b1_freq");
    EXPECT_EQ (data["__juce__toggles"][0].toString(), "b1_on");
    EXPECT_EQ (data["__juce__comboBoxes"][0].toString(), "b1_type");
    // Indexes 76 and 249 are the last of the 77 toggles and the 250 sliders the relay counts
    // report.
    EXPECT_EQ (data["__juce__toggles"][76].toString(), "bypass");
    EXPECT_EQ (data["__juce__sliders"][249].toString(), "plHighAtten");
    EXPECT_TRUE (view->userScript.contains ("removeEventListener([eventId, id])"));
    EXPECT_TRUE (view->userScript.contains ("\"b24_dynRange\""));
}

} // namespace
