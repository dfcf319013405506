// The plug-in's own editor on Windows with a WebView2 runtime present: this executable sits beside a
// WebView2Loader.dll (the tests' fake runtime, FakeWebView2Runtime.cpp), which is where the editor's
// view looks first, as it would beside the plug-in's module. The editor's backend script, its page
// at the Windows root, the page's request for a parameter's state and the answer are checked, with
// every reference released when the editor closes.
//
// It leaves the backend script and the page's files it was given in editor-webview2/page/ for
// windows.editor_chromium (page_in_chromium.mjs), which runs them in Chromium.

#include "FakeRuntimeClient.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
const juce::File exeFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

/** A host's plug-in window holding the editor. */
class EditorWindow : public juce::Component
{
public:
    explicit EditorWindow (juce::AudioProcessorEditor* editorToHold) : editor (editorToHold)
    {
        addAndMakeVisible (*editor);
        setBounds (20, 20, editor->getWidth(), editor->getHeight());
        addToDesktop (0);
        setVisible (true);
    }

    ~EditorWindow() override { editor = nullptr; }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST (EditorThroughWebView2, ServesItsPageAtTheWindowsRootAndAnswersThePage)
{
    FakeRuntime fake (exeFolder.getChildFile ("WebView2Loader.dll"));
    ASSERT_TRUE (fake.isLoaded()) << "no fake runtime beside " << exeFolder.getFullPathName();
    fake.reset ({});
    const auto& state = fake.state();

    CorvoEQAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto window = std::make_unique<EditorWindow> (processor.createEditor());
    ASSERT_TRUE (pumpUntil ([&state] { return ! state.navigations.empty(); })) << "the page was never requested";

    EXPECT_EQ (state.navigations[0], L"https://juce.backend/");
    ASSERT_EQ (state.documentScripts.size(), 1u);
    const juce::String script (state.documentScripts[0].c_str());
    EXPECT_TRUE (script.contains ("window.chrome.webview.postMessage"));
    EXPECT_TRUE (script.contains ("\"windows\"")) << "the platform is not named";
    EXPECT_TRUE (script.contains ("\"b1_gain\"")) << "the parameters' relays are missing from the script";
    EXPECT_NE (state.userDataFolder.find (L"SorrelEQ"), std::wstring::npos);

    // The page itself, then one of its scripts, from the editor's resource provider.
    const auto page = fake.requestResource (L"https://juce.backend/");
    ASSERT_TRUE (state.responses[(size_t) page].answered);
    EXPECT_EQ (state.responses[(size_t) page].status, 200);
    EXPECT_EQ (state.responses[(size_t) page].headers, L"Content-Type: text/html");
    EXPECT_NE (state.responses[(size_t) page].content.find ("<html"), std::string::npos);
    EXPECT_TRUE (state.responses[(size_t) page].deferralCompleted);

    // For windows.editor_chromium: the script and every file the resource provider serves.
    const auto pageFolder = exeFolder.getChildFile ("page");
    pageFolder.createDirectory();
    ASSERT_TRUE (pageFolder.getChildFile ("backend-script.js").replaceWithText (script));
    for (const auto* name : { "index.html", "juce-frontend.js", "check_native_interop.js" })
    {
        const auto served = fake.requestResource ((L"https://juce.backend/" + juce::String (name)).toWideCharPointer());
        const auto& response = state.responses[(size_t) served];
        ASSERT_EQ (response.status, 200) << name;
        ASSERT_TRUE (pageFolder.getChildFile (name).replaceWithData (response.content.data(), response.content.size()));
    }

    // Loaded, the page asks for a slider's state as the front-end library does; the answer comes back
    // as an event to that slider.
    fake.completeNavigation (TRUE);
    const auto before = state.executedScripts.size();
    fake.postMessage (LR"({"eventId":"__juce__sliderb1_gain","payload":{"eventType":"requestInitialUpdate"}})");
    ASSERT_TRUE (pumpUntil ([&state, before] { return state.executedScripts.size() > before; }));
    const juce::String answer (state.executedScripts.back().c_str());
    EXPECT_TRUE (answer.startsWith ("window.__JUCE__.backend.emitByBackend(\"__juce__sliderb1_gain\"")) << answer;

    window = nullptr;
    EXPECT_TRUE (pumpUntil ([&state] { return state.pendingTasks == 0; }));
    EXPECT_EQ (state.controllersClosed, 1);
    EXPECT_EQ (state.liveObjects, 0);
    EXPECT_EQ (state.overReleases, 0);
    EXPECT_EQ (state.handlersLeaked, 0);
}
} // namespace
