// The Windows page view's COM glue against the tests' own runtime (FakeWebView2Runtime.cpp), loaded
// as a WebView2Loader.dll through the view's ordinary loader: the browser's script injected at
// document creation, messages both ways, resources from the provider, bounds, visibility and focus,
// every failure turned into the browser's message, and references released exactly once.

#include "FakeRuntimeClient.h"

#include "editor/web/WebView2PageView.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using corvo::web::WebBrowserComponent;
using corvo::web::WebView2PageView;

// Where CMake put the fake runtime: a folder of its own, so no other test finds it beside itself.
const juce::File fakeRuntimeFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                         .getParentDirectory()
                                         .getChildFile ("fake-webview2");

/** A top-level window holding a browser whose view is a WebView2PageView on the fake runtime. */
class BrowserWindow : public juce::Component
{
public:
    // The view factory captures runtimeSearchFolder by value because it runs later, when the
    // browser makes its view; each WebView2PageView then looks for its loader in that folder. When
    // nativeParent is given, the window is put on the desktop as a child of that foreign window,
    // as a plug-in host would hold it.
    explicit BrowserWindow (WebBrowserComponent::Options options,
                            const juce::File& runtimeSearchFolder = fakeRuntimeFolder, void* nativeParent = nullptr)
    {
        // The user data folder's name is what the first test finds inside State::userDataFolder.
        browser = std::make_unique<WebBrowserComponent> (
            options
                .withViewFactory ([runtimeSearchFolder]
                                  { return std::make_unique<WebView2PageView> (runtimeSearchFolder); })
                .withUserDataFolder (
                    juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sorrel-webview2-test")));
        addAndMakeVisible (*browser);
        // Setting the bounds calls resized, which places the browser 10 pixels inside the window
        // on every side. The bounds test checks the view against that inset.
        setBounds (40, 30, 400, 300);
        // With a null nativeParent this gives a top-level window. Otherwise the peer is created
        // inside the given native window.
        addToDesktop (0, nativeParent);
        setVisible (true);
    }

    // The browser, and with it the view, goes in the destructor's body, while the window's peer
    // still exists.
    ~BrowserWindow() override { browser = nullptr; }

    void resized() override
    {
        // browser is null only after the destructor has reset it, so a late resize does not
        // dereference it.
        if (browser != nullptr)
            browser->setBounds (getLocalBounds().reduced (10));
    }

    std::unique_ptr<WebBrowserComponent> browser;
};

// Native integration is on, with one native function and a provider. "twice" answers double its
// first argument, so 21 gives the 42 the message test expects. The provider serves one page.
WebBrowserComponent::Options pageOptions()
{
    return WebBrowserComponent::Options {}
        .withNativeIntegrationEnabled()
        .withNativeFunction ("twice",
                             [] (const juce::Array<juce::var>& args, WebBrowserComponent::NativeFunctionCompletion done)
                             { done ((int) args[0] * 2); })
        .withResourceProvider (
            [] (const juce::String& path) -> std::optional<WebBrowserComponent::Resource>
            {
                // Any other path gives nullopt, which the view answers with 404 (missing.js in the
                // resource test). index.html?v=1 is answered with 200, so the query never reaches
                // this comparison.
                if (path != "/index.html")
                    return std::nullopt;
                const std::string page = "<html>page</html>";
                WebBrowserComponent::Resource resource;
                // The data holds the page's 17 bytes without a terminating zero, so the runtime's
                // content compares equal to "<html>page</html>".
                resource.data.resize (page.size());
                std::memcpy (resource.data.data(), page.data(), page.size());
                // The view turns this into the header "Content-Type: text/html" that the resource
                // test checks.
                resource.mimeType = "text/html";
                return resource;
            });
}

class WebView2PageViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp skips the test body, so no test runs against a runtime that did not
        // load.
        ASSERT_TRUE (fake.isLoaded()) << "the fake runtime is missing from " << fakeRuntimeFolder.getFullPathName();
    }

    // This is a reference to the runtime's live State, so each read sees what the runtime recorded
    // up to that moment.
    const fakewebview2::State& state() const { return fake.state(); }

    /** A window whose view is up: environment and view made, backend script in, page requested. */
    std::unique_ptr<BrowserWindow> openWindow (void* nativeParent = nullptr)
    {
        // An empty Configuration leaves all three results S_OK, so the entry point, the
        // environment and the view all succeed.
        fake.reset ({});
        auto window = std::make_unique<BrowserWindow> (pageOptions(), fakeRuntimeFolder, nativeParent);
        window->browser->goToURL (WebBrowserComponent::getResourceProviderRoot() + "index.html");
        // Environment and view creation arrive from the runtime's thread timer, so the navigation
        // appears only after the message pump has delivered them. EXPECT rather than ASSERT,
        // because this function returns a value.
        EXPECT_TRUE (pumpUntil ([this] { return ! state().navigations.empty(); })) << "the page was never requested";
        return window;
    }

    /** Closes the window and checks that every reference on both sides went. */
    void closeAndExpectNothingHeld (std::unique_ptr<BrowserWindow> window)
    {
        // This destroys the browser and its view. The runtime may still have callbacks scheduled
        // that hold the view's handlers.
        window = nullptr;
        // The runtime's last callbacks (scripts run) let go of their handlers.
        EXPECT_TRUE (pumpUntil ([this] { return state().pendingTasks == 0; }));
        // Together with the next two checks: nothing is still referenced, no Release went below
        // zero, and the view kept no handler after the runtime let go of it.
        EXPECT_EQ (state().liveObjects, 0) << "runtime objects still referenced";
        EXPECT_EQ (state().overReleases, 0);
        EXPECT_EQ (state().handlersLeaked, 0);
    }

    FakeRuntime fake { fakeRuntimeFolder.getChildFile ("WebView2Loader.dll") };
};

TEST_F (WebView2PageViewTest, StartsTheViewWithTheBackendScriptBeforeThePageAndReleasesEverything)
{
    auto window = openWindow();
    const auto& s = state();

    EXPECT_EQ (s.environmentsCreated, 1);
    EXPECT_EQ (s.entryPoint, "loader");
    EXPECT_EQ (s.controllersCreated, 1);
    EXPECT_NE (s.parentWindow, nullptr);
    // The view's parent is the top-level window's native handle, because the browser component
    // itself has no window of its own.
    EXPECT_EQ (s.parentWindow, (HWND) window->getPeer()->getNativeHandle());
    EXPECT_NE (s.userDataFolder.find (L"sorrel-webview2-test"), std::wstring::npos);

    ASSERT_EQ (s.documentScripts.size(), 1u);
    // Exactly one script is added at document creation, and it is the browser's user script
    // unchanged.
    EXPECT_EQ (juce::String (s.documentScripts[0].c_str()), window->browser->getUserScript());
    EXPECT_NE (s.documentScripts[0].find (L"window.chrome.webview.postMessage"), std::wstring::npos);
    EXPECT_NE (s.documentScripts[0].find (L"\"windows\""), std::wstring::npos);
    ASSERT_EQ (s.navigations.size(), 1u);
    EXPECT_EQ (s.navigations[0], L"https://juce.backend/index.html");
    ASSERT_EQ (s.resourceFilters.size(), 1u);
    // A single filter covers the whole backend origin, so every request the page makes under it
    // reaches the view.
    EXPECT_EQ (s.resourceFilters[0], L"https://juce.backend/*");
    ASSERT_FALSE (s.visibility.empty());
    EXPECT_TRUE (s.visibility.back());

    closeAndExpectNothingHeld (std::move (window));
    // The controller is closed once, not once per release path.
    EXPECT_EQ (state().controllersClosed, 1);
}

TEST_F (WebView2PageViewTest, AnswersResourceRequestsFromTheProvider)
{
    auto window = openWindow();

    // Each call returns the request's index in State::responses. The responses are read right
    // after, so the view answers and completes its deferral before the call returns.
    const auto found = fake.requestResource (L"https://juce.backend/index.html?v=1");
    const auto missing = fake.requestResource (L"https://juce.backend/missing.js");
    const auto& s = state();
    ASSERT_EQ (s.responses.size(), 2u);
    EXPECT_TRUE (s.responses[(size_t) found].answered);
    EXPECT_EQ (s.responses[(size_t) found].status, 200);
    EXPECT_EQ (s.responses[(size_t) found].content, "<html>page</html>");
    EXPECT_EQ (s.responses[(size_t) found].headers, L"Content-Type: text/html");
    EXPECT_TRUE (s.responses[(size_t) found].deferralCompleted);
    EXPECT_TRUE (s.responses[(size_t) missing].answered);
    EXPECT_EQ (s.responses[(size_t) missing].status, 404);
    // A 404 completes its deferral too, so no request is left hanging.
    EXPECT_TRUE (s.responses[(size_t) missing].deferralCompleted);

    closeAndExpectNothingHeld (std::move (window));
}

TEST_F (WebView2PageViewTest, APageCallReachesTheNativeFunctionAndItsAnswerAndEventsReachThePage)
{
    auto window = openWindow();
    // Finishing the navigation updates the browser at once, without pumping.
    fake.completeNavigation (TRUE);
    EXPECT_TRUE (window->browser->isPageLoaded());

    // The message takes the form the page's script posts: an invoke event naming "twice" with 21
    // and result id 7.
    fake.postMessage (LR"({"eventId":"__juce__invoke","payload":{"name":"twice","params":[21],"resultId":7}})");
    ASSERT_FALSE (state().executedScripts.empty()) << "no answer went to the page";
    const juce::String answer (state().executedScripts.back().c_str());
    EXPECT_TRUE (answer.startsWith ("window.__JUCE__.backend.emitByBackend(\"__juce__complete\"")) << answer;
    // The answer is executed in the page as a __juce__complete event carrying promiseId 7 and 42,
    // all within postMessage.
    EXPECT_TRUE (answer.contains ("promiseId") && answer.contains ("7") && answer.contains ("42")) << answer;

    window->browser->emitEventIfBrowserIsVisible ("levels", juce::var (0.5));
    const juce::String event (state().executedScripts.back().c_str());
    // The value 0.5 reaches the page as the JSON string "0.5", in quotes.
    EXPECT_EQ (event, "window.__JUCE__.backend.emitByBackend(\"levels\", \"0.5\");");

    closeAndExpectNothingHeld (std::move (window));
}

TEST_F (WebView2PageViewTest, TheViewFollowsBoundsVisibilityAndFocus)
{
    auto window = openWindow();
    // The view's bounds are in physical pixels. At a scale of 1.5, for example, the inset 10
    // becomes 15 and 490 becomes 735.
    const auto scale = window->getPeer()->getPlatformScaleFactor();

    // At 500 by 380, the browser reduced by 10 spans 10..490 across and 10..370 down, which the
    // next checks scale.
    window->setSize (500, 380);
    ASSERT_FALSE (state().bounds.empty());
    const auto bounds = state().bounds.back();
    // The browser sits 10 pixels inside the window, the view covers the browser.
    EXPECT_EQ (bounds.left, juce::roundToInt (10 * scale));
    EXPECT_EQ (bounds.top, juce::roundToInt (10 * scale));
    EXPECT_EQ (bounds.right, juce::roundToInt (490 * scale));
    EXPECT_EQ (bounds.bottom, juce::roundToInt (370 * scale));

    // Each visibility change appends to State::visibility, so the last entry is the current one.
    window->browser->setVisible (false);
    EXPECT_FALSE (state().visibility.back());
    window->browser->setVisible (true);
    EXPECT_TRUE (state().visibility.back());

    const auto focusMoves = state().focusMoves;
    window->browser->getView()->grabKeyboardFocus();
    // Each grab of focus on the browser's view moves the runtime's focus exactly once.
    EXPECT_EQ (state().focusMoves, focusMoves + 1);

    closeAndExpectNothingHeld (std::move (window));
}

TEST_F (WebView2PageViewTest, TheViewHearsOfItsHostWindowMovingAndMovesToAnotherWindow)
{
    // A host's window, not a component of ours: the editor's window is its child, as in a plug-in.
    auto* hostWindow = CreateWindowExW (0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 500,
                                        nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
    ASSERT_NE (hostWindow, nullptr);
    auto window = openWindow (hostWindow);
    // Even before any move, the view tells the runtime where its window first stands; the notice
    // arrives only once the pump runs.
    ASSERT_TRUE (pumpUntil ([this] { return state().parentMoves > 0; })) << "the window's first place was not told";

    const auto movesBefore = state().parentMoves;
    // SWP_NOSIZE with zero sizes moves the window's position only; no size change or activation
    // takes part.
    SetWindowPos (hostWindow, nullptr, 180, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE (pumpUntil ([&] { return state().parentMoves > movesBefore; }))
        << "the host's window moved and the runtime was not told";

    // The browser handed to another top-level window takes its view along.
    juce::Component other;
    other.setBounds (60, 60, 420, 320);
    other.addToDesktop (0);
    other.setVisible (true);
    auto* browser = window->browser.get();
    // Moving the browser between top-level windows reparents the view at once: one change to
    // other, a second back.
    window->removeChildComponent (browser);
    other.addAndMakeVisible (browser);
    EXPECT_EQ (state().parentChanges, 1);
    EXPECT_EQ (state().parentWindow, (HWND) other.getPeer()->getNativeHandle());
    other.removeChildComponent (browser);
    window->addAndMakeVisible (browser);
    EXPECT_EQ (state().parentChanges, 2);
    EXPECT_EQ (state().parentWindow, (HWND) window->getPeer()->getNativeHandle());

    closeAndExpectNothingHeld (std::move (window));
    // The host window goes last, after the window that was its child has been destroyed.
    DestroyWindow (hostWindow);
}

TEST_F (WebView2PageViewTest, TheBrowserProcessEndingShowsTheMessageAndClosesTheView)
{
    auto window = openWindow();
    // The failure is reported synchronously: the reason is set and the controller closed before
    // failProcess returns.
    fake.failProcess (0);
    EXPECT_EQ (window->browser->getFailureReason(), "the WebView2 browser process ended");
    EXPECT_EQ (state().controllersClosed, 1);

    // Nothing reaches a failed view any more.
    const auto executed = state().executedScripts.size();
    // After a failure, events are dropped rather than run, so the count of executed scripts stays
    // the same.
    window->browser->emitEventIfBrowserIsVisible ("levels", juce::var (1));
    EXPECT_EQ (state().executedScripts.size(), executed);

    closeAndExpectNothingHeld (std::move (window));
}

TEST_F (WebView2PageViewTest, CreationFailuresShowTheirReasons)
{
    struct Case
    {
        fakewebview2::Configuration configuration;
        const char* reason;
    };
    // Each case fails one stage and expects the HRESULT in lowercase hex. An entry point failure
    // and an environment failure give the same environment message.
    for (const auto& [configuration, reason] :
         { Case { { E_ACCESSDENIED, S_OK, S_OK }, "creating the WebView2 environment failed (0x80070005)" },
           Case { { S_OK, E_FAIL, S_OK }, "creating the WebView2 environment failed (0x80004005)" },
           Case { { S_OK, S_OK, E_OUTOFMEMORY }, "creating the WebView2 view failed (0x8007000e)" } })
    {
        SCOPED_TRACE (reason);
        // The fixture's one runtime serves every case, so each case resets it with its own
        // configuration.
        fake.reset (configuration);
        auto window = std::make_unique<BrowserWindow> (pageOptions());
        auto* browser = window->browser.get();
        // A failure may come from a scheduled callback, so the pump runs until a reason shows.
        EXPECT_TRUE (pumpUntil ([browser] { return browser->getFailureReason().isNotEmpty(); }));
        EXPECT_EQ (browser->getFailureReason(), reason);
        // A view that failed to start must still release every reference it took.
        closeAndExpectNothingHeld (std::move (window));
    }
}

/** The Evergreen runtime's per-user registry keys, naming a runtime in `folder`, for the duration of a
    test. */
class InstalledRuntimeKeys
{
public:
    // Two keys are written. "pv" marks a runtime as installed, and "EBWebView" names the folder
    // the test has laid out with the library under EBWebView\x64.
    explicit InstalledRuntimeKeys (const juce::File& folder)
    {
        setString (clientsKey, L"pv", L"120.0.2210.91");
        setString (clientStateKey, L"EBWebView", folder.getFullPathName().toWideCharPointer());
    }

    ~InstalledRuntimeKeys()
    {
        // Deleting both keys keeps later tests from finding an installed runtime.
        RegDeleteKeyW (HKEY_CURRENT_USER, clientsKey);
        RegDeleteKeyW (HKEY_CURRENT_USER, clientStateKey);
    }

private:
    static void setString (const wchar_t* path, const wchar_t* name, const wchar_t* value)
    {
        HKEY key = nullptr;
        // If the key cannot be created, nothing is written, and the test fails at its own checks.
        if (RegCreateKeyExW (HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        // The size counts the terminating zero: a 3-character value takes 4 wchar_t, or 8 bytes.
        RegSetValueExW (key, name, 0, REG_SZ, reinterpret_cast<const BYTE*> (value),
                        (DWORD) ((wcslen (value) + 1) * sizeof (wchar_t)));
        RegCloseKey (key);
    }

    static constexpr const wchar_t* clientsKey =
        L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    static constexpr const wchar_t* clientStateKey =
        L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
};

TEST (WebView2InstalledRuntime, IsFoundByItsRegistryKeysAndStartedThroughItsOwnEntryPoint)
{
    // An installed runtime's layout, with the fake runtime as its library.
    const auto runtimeFolder = fakeRuntimeFolder.getSiblingFile ("installed-webview2");
    const auto library =
        runtimeFolder.getChildFile ("EBWebView").getChildFile ("x64").getChildFile ("EmbeddedBrowserWebView.dll");
    ASSERT_TRUE (library.getParentDirectory().createDirectory());
    // The fake DLL, copied under the installed runtime's library name, answers through its
    // "installed" entry point.
    ASSERT_TRUE (fakeRuntimeFolder.getChildFile ("WebView2Loader.dll").copyFileTo (library));
    // An empty folder with no loader beside the view, so the lookup has to go through the registry
    // keys.
    const auto noLoaderFolder = runtimeFolder.getChildFile ("no-loader");
    ASSERT_TRUE (noLoaderFolder.createDirectory());
    const InstalledRuntimeKeys keys (runtimeFolder);

    // This runtime is a second instance, loaded from the copied library, so its State is separate
    // from the fixture's.
    FakeRuntime fake (library);
    ASSERT_TRUE (fake.isLoaded());
    fake.reset ({});
    const auto& state = fake.state();

    auto window = std::make_unique<BrowserWindow> (pageOptions(), noLoaderFolder);
    window->browser->goToURL (WebBrowserComponent::getResourceProviderRoot());
    // If no navigation comes, the browser's failure reason explains why.
    ASSERT_TRUE (pumpUntil ([&state] { return ! state.navigations.empty(); })) << window->browser->getFailureReason();
    EXPECT_EQ (state.entryPoint, "installed");
    EXPECT_EQ (state.navigations[0], L"https://juce.backend/");

    // These checks match closeAndExpectNothingHeld, applied to this test's own runtime.
    window = nullptr;
    EXPECT_TRUE (pumpUntil ([&state] { return state.pendingTasks == 0; }));
    EXPECT_EQ (state.liveObjects, 0);
    EXPECT_EQ (state.overReleases, 0);
    EXPECT_EQ (state.handlersLeaked, 0);
}

TEST (WebView2Apartment, AMultithreadedApartmentIsRefusedWithItsReason)
{
    juce::String problem;
    std::thread worker (
        [&problem]
        {
            // The thread joins a multithreaded apartment first, so the view's request for a
            // single-threaded one must be refused.
            CoInitializeEx (nullptr, COINIT_MULTITHREADED);
            problem = WebView2PageView::enterSingleThreadedApartment();
            // This balances the CoInitializeEx above; the refusal took no apartment of its own.
            CoUninitialize();
        });
    worker.join();
    EXPECT_EQ (
        problem,
        "the host runs its window thread in a multithreaded COM apartment; WebView2 needs a single-threaded one");

    std::thread fresh (
        [&problem]
        {
            // On a thread with no COM yet, entering succeeds and returns an empty string.
            problem = WebView2PageView::enterSingleThreadedApartment();
            // Only a successful entry is balanced with CoUninitialize.
            if (problem.isEmpty())
                CoUninitialize();
        });
    fresh.join();
    EXPECT_TRUE (problem.isEmpty()) << problem;
}
} // namespace
