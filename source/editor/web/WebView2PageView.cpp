/*
 * Shows a page in a WebView2 view inside a JUCE component on Windows, and gives the Windows
 * answers to the page platform's questions. start enters a single-threaded COM apartment, finds
 * and loads a runtime, and asks it for an environment. The environment's handler calls
 * createControllerWhenPossible, which waits for a native window, creates the controller and
 * registers four event handlers. It then installs the backend script, and only after that does
 * navigateIfReady send the pending URL. Browser holds the COM references and event tokens, Watcher
 * keeps the parent window, bounds and visibility in step, and fail closes everything once and
 * tells the host.
 */
#include "editor/web/WebView2PageView.h"

#include "editor/web/PagePlatform.h"
#include "editor/web/WebView2Com.h"

#include <shlwapi.h>

#include <atomic>
#include <functional>
#include <utility>

namespace corvo::web
{

std::unique_ptr<PageView> createDefaultPageView()
{
    return std::make_unique<WebView2PageView>();
}

const char* page_platform::name()
{
    return "windows";
}

const char* page_platform::resourceProviderRoot()
{
    // The resource handler strips this root, less its trailing slash, from request URIs. It
    // matches resourceFilter below.
    return "https://juce.backend/";
}

const char* page_platform::postMessageFunction()
{
    // JavaScript source for a function that hands a string to the runtime. The string comes back
    // as a WebMessageReceived event and reaches the message handler below.
    return "(text) => window.chrome.webview.postMessage(text)";
}

namespace
{
    using namespace webview2;

    /** Requests under the resource provider's root are intercepted (a filter with a wildcard). */
    constexpr const wchar_t* resourceFilter = L"https://juce.backend/*";

    /** One reference to a COM object, released when dropped; copies add references. */
    template <typename Interface>
    class ComRef
    {
    public:
        ComRef() = default;
        /** Takes over a reference the caller owns (an out-parameter's). */
        static ComRef adopt (Interface* object) { return ComRef (object); }
        /** Adds a reference of its own (an argument the runtime only lends). */
        static ComRef share (Interface* object)
        {
            if (object != nullptr)
                object->lpVtbl->AddRef (object);
            return ComRef (object);
        }

        // Copying shares the object: share adds one reference, and release hands the raw pointer
        // to the private constructor, so the count rises exactly once.
        ComRef (const ComRef& other) : ComRef (share (other.object).release()) {}
        ComRef (ComRef&& other) noexcept : object (std::exchange (other.object, nullptr)) {}
        // Takes its argument by value, so both copy and move assignment work through a
        // constructor. The old object is released when the argument is destroyed.
        ComRef& operator= (ComRef other) noexcept
        {
            std::swap (object, other.object);
            return *this;
        }
        ~ComRef() { reset(); }

        void reset()
        {
            // The member is cleared before Release runs, so this ComRef is already empty if
            // Release runs code that looks at it.
            if (auto* o = std::exchange (object, nullptr))
                o->lpVtbl->Release (o);
        }
        // Gives up ownership without calling Release; the caller now owns that reference.
        Interface* release() noexcept { return std::exchange (object, nullptr); }
        Interface* get() const noexcept { return object; }
        Interface* operator->() const noexcept { return object; }
        explicit operator bool() const noexcept { return object != nullptr; }

    private:
        explicit ComRef (Interface* o) : object (o) {}
        Interface* object = nullptr;
    };

    /** A handler object the runtime calls back: reference counted, answering for IUnknown and its
        own interface, forwarding Invoke to a function. */
    template <typename Tag, typename... Args>
    class Handler final : public HandlerInterface<Tag, Args...>
    {
        using Interface = HandlerInterface<Tag, Args...>;

    public:
        using Function = std::function<HRESULT (Args...)>;

        /** A new handler holding one reference, which the caller gives up after passing it on. */
        static ComRef<Interface> make (const GUID& iid, Function function)
        {
            // The new handler starts with one reference, held by the returned ComRef. The last
            // Release deletes it.
            return ComRef<Interface>::adopt (new Handler (iid, std::move (function)));
        }

    private:
        // lpVtbl points at the one static table shared by every handler of this type. Only iid and
        // function differ between objects.
        Handler (const GUID& iidIn, Function f) : iid (iidIn), function (std::move (f)) { this->lpVtbl = &vtable; }

        // Every Interface pointer these static functions receive comes from a Handler, which makes
        // the downcast valid.
        static Handler* self (Interface* i) { return static_cast<Handler*> (i); }

        static HRESULT STDMETHODCALLTYPE queryInterface (Interface* i, REFIID riid, void** out)
        {
            if (out == nullptr)
                return E_POINTER;
            // Answers only for IUnknown and its own iid. On success it adds a reference for the
            // caller, as COM requires of QueryInterface.
            if (IsEqualGUID (riid, iidUnknown) || IsEqualGUID (riid, self (i)->iid))
            {
                addRef (i);
                *out = i;
                return S_OK;
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }

        // The counter is atomic, so AddRef and Release from different threads lose no counts.
        static ULONG STDMETHODCALLTYPE addRef (Interface* i) { return ++self (i)->references; }

        static ULONG STDMETHODCALLTYPE release (Interface* i)
        {
            // Only the caller whose decrement returns zero deletes the handler. The local copy is
            // returned, so nothing reads freed memory afterwards.
            const auto remaining = --self (i)->references;
            if (remaining == 0)
                delete self (i);
            return remaining;
        }

        static HRESULT STDMETHODCALLTYPE invoke (Interface* i, Args... args)
        {
            // Taken out first: the function may drop the last reference to this handler.
            auto function = self (i)->function;
            // An empty function, as the script result handler has, just answers S_OK.
            return function ? function (args...) : S_OK;
        }

        // The entries are in the order HandlerInterface::Vtbl declares them: IUnknown's three
        // methods, then Invoke.
        static constexpr typename Interface::Vtbl vtable { queryInterface, addRef, release, invoke };

        GUID iid;
        Function function;
        std::atomic<ULONG> references { 1 };
    };

    using EnvironmentHandler = Handler<struct EnvironmentCompletedTag, HRESULT, ICoreWebView2Environment*>;
    using ControllerHandler = Handler<struct ControllerCompletedTag, HRESULT, ICoreWebView2Controller*>;
    using MessageHandler =
        Handler<struct WebMessageReceivedTag, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
    using NavigationHandler =
        Handler<struct NavigationCompletedTag, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>;
    using ResourceHandler =
        Handler<struct WebResourceRequestedTag, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
    using ProcessFailedHandler = Handler<struct ProcessFailedTag, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
    using AddScriptHandler = Handler<struct AddScriptCompletedTag, HRESULT, LPCWSTR>;
    using ExecuteScriptHandler = Handler<struct ExecuteScriptCompletedTag, HRESULT, LPCWSTR>;

    juce::String hex (HRESULT result)
    {
        // The value is shown as eight hex digits after "0x"; for example S_FALSE, which is 1,
        // prints as "0x00000001".
        return "0x" + juce::String::toHexString ((int) result).paddedLeft ('0', 8);
    }

    /** A string the runtime allocated, as a juce::String, and freed. */
    juce::String takeString (LPWSTR text)
    {
        // A null string becomes empty. CoTaskMemFree accepts null, so the free needs no check.
        juce::String result (text != nullptr ? text : L"");
        CoTaskMemFree (text);
        return result;
    }

    juce::String describeProcessFailure (int kind)
    {
        switch (kind)
        {
            case processFailedBrowserProcessExited:
                return "the WebView2 browser process ended";
            case processFailedRenderProcessExited:
                return "the page's WebView2 process ended";
            case processFailedRenderProcessUnresponsive:
                return "the page's WebView2 process stopped responding";
            // Kinds outside the three known ones still give a message with the number, for example
            // "(kind 5)" for kind 5.
            default:
                return "a WebView2 process failed (kind " + juce::String (kind) + ")";
        }
    }
} // namespace

/** The runtime's objects for one view, and the tokens of the events it listens to. */
struct WebView2PageView::Browser
{
    // Empty until start loads a runtime.
    std::optional<WebView2Library> library;
    ComRef<ICoreWebView2Environment> environment;
    ComRef<ICoreWebView2Controller> controller;
    /** The window the view is a child of, and that window's place on the screen when last seen. */
    HWND parentWindow = nullptr;
    // Compared with GetWindowRect in followWindow. It starts zeroed, so the first window rectangle
    // that differs from it triggers a notification.
    RECT parentPlace {};
    ComRef<ICoreWebView2> webView;
    // Filled by the add_ calls in the controller handler and handed back to the matching remove_
    // calls in close.
    EventRegistrationToken messageToken {}, navigationToken {}, resourceToken {}, processFailedToken {};
    // Set while a controller request is outstanding, so repeated peer and visibility changes do
    // not start a second request.
    bool creatingController = false;
    // True once the user script is installed, or at once when there is none. Navigation waits for
    // it.
    bool scriptInstalled = false;
    // The URL most recently asked for that has not been sent yet. A later goToURL replaces it, so
    // only the last one is loaded.
    juce::String pendingUrl;

    void navigateIfReady()
    {
        // goToURL, the controller handler and the script handler all call this, so whichever of
        // them completes the three conditions sends the URL. The exchange empties pendingUrl so
        // the same URL is never sent twice.
        if (webView && scriptInstalled && pendingUrl.isNotEmpty())
            webView->lpVtbl->Navigate (webView.get(), std::exchange (pendingUrl, {}).toWideCharPointer());
    }

    void close()
    {
        // Called from fail and from the destructor. A second call finds every reference empty and
        // does nothing.
        if (webView)
        {
            auto* v = webView.get();
            v->lpVtbl->remove_WebMessageReceived (v, messageToken);
            v->lpVtbl->remove_NavigationCompleted (v, navigationToken);
            v->lpVtbl->remove_WebResourceRequested (v, resourceToken);
            v->lpVtbl->remove_ProcessFailed (v, processFailedToken);
            webView.reset();
        }
        if (controller)
        {
            // The controller is closed before its reference is dropped, and the environment
            // reference is released last.
            controller->lpVtbl->Close (controller.get());
            controller.reset();
        }
        environment.reset();
    }
};

/** Follows this component and its ancestors (bounds, the window it is in, visibility), and the
    window's place on the screen. A plug-in's window is a child of the host's, which is no component
    of ours and tells us nothing when it moves, so its place is looked at a few times a second: the
    runtime places the page's pop-ups (menus, lists) from it. */
class WebView2PageView::Watcher final : public juce::ComponentMovementWatcher, private juce::Timer
{
public:
    // Watches this view and its ancestors. The timer also polls the host window's place every
    // windowPlaceCheckMs, which is five times a second.
    explicit Watcher (WebView2PageView& v) : juce::ComponentMovementWatcher (&v), view (v)
    {
        startTimer (windowPlaceCheckMs);
    }

    void componentMovedOrResized (bool, bool) override
    {
        // Moving the component or an ancestor changes its area in the window, and may also mean
        // the window itself moved.
        view.updateBounds();
        view.followWindow();
    }

    void componentPeerChanged() override
    {
        // A new peer may be the first native window, so the controller may now be possible.
        // Reparenting runs before updateBounds so the bounds are set in the new window's
        // coordinates.
        view.createControllerWhenPossible();
        view.followWindow();
        view.updateBounds();
        view.updateVisibility();
    }

    void componentVisibilityChanged() override
    {
        // A change in visibility can also be the first moment a peer exists.
        view.createControllerWhenPossible();
        view.updateVisibility();
    }

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    static constexpr int windowPlaceCheckMs = 200;

    // Polling is needed because moves of the host's window are not reported. followWindow only
    // notifies the runtime when the rectangle actually changed.
    void timerCallback() override { view.followWindow(); }

    WebView2PageView& view;
};

//==============================================================================
WebView2PageView::WebView2PageView (const juce::File& folder)
    : runtimeSearchFolder (folder), browser (std::make_unique<Browser>()), watcher (std::make_unique<Watcher> (*this))
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
}

WebView2PageView::~WebView2PageView()
{
    // The watcher goes first so its timer and callbacks stop calling into the view during
    // teardown. CoUninitialize runs only when start's CoInitializeEx succeeded, to balance it.
    watcher.reset();
    browser->close();
    browser.reset();
    if (apartmentEntered)
        CoUninitialize();
}

juce::File WebView2PageView::moduleFolder()
{
    // For a plug-in, JUCE reports its own module here, not the host's executable.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::String WebView2PageView::enterSingleThreadedApartment()
{
    // RPC_E_CHANGED_MODE means the thread already chose a multithreaded apartment. S_FALSE,
    // meaning COM was already initialised, is not FAILED and still needs the destructor's
    // CoUninitialize.
    const auto result = CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED);
    if (result == RPC_E_CHANGED_MODE)
        return "the host runs its window thread in a multithreaded COM apartment; WebView2 needs a single-threaded one";
    if (FAILED (result))
        return "COM could not be initialised (" + hex (result) + ")";
    return {};
}

void WebView2PageView::start (Host& hostToUse, const StartInfo& info)
{
    host = &hostToUse;
    startInfo = info;

    // Failures in start go through failLater, so the host hears of them after start returns, not
    // during it.
    if (const auto problem = enterSingleThreadedApartment(); problem.isNotEmpty())
        return failLater (problem);
    // Set only after success, so the destructor uninitialises only what was initialised.
    apartmentEntered = true;

    const auto runtime = findWebView2Runtime (runtimeSearchFolder);
    if (! runtime)
        return failLater ("no WebView2 runtime is installed (Microsoft Edge WebView2 Runtime)");

    juce::String error;
    browser->library = WebView2Library::load (*runtime, error);
    if (! browser->library)
        return failLater ("the WebView2 runtime could not be loaded: " + error);

    // The environment may arrive after the view is gone; the weak reference then makes the handler
    // do nothing.
    juce::WeakReference<WebView2PageView> weakThis (this);
    auto handler = EnvironmentHandler::make (
        iidEnvironmentCompletedHandler,
        [weakThis] (HRESULT result, ICoreWebView2Environment* environment)
        {
            auto* self = weakThis.get();
            // After an earlier failure the sequence is over, and a late environment is not kept.
            if (self == nullptr || self->failed)
                return S_OK;
            if (FAILED (result) || environment == nullptr)
            {
                self->fail ("creating the WebView2 environment failed (" + hex (result) + ")");
                return S_OK;
            }
            // The environment arrives lent as an argument, so share adds the view's own reference.
            self->browser->environment = ComRef<ICoreWebView2Environment>::share (environment);
            // Does nothing yet while the component has no peer. The Watcher calls it again when
            // the component reaches a window.
            self->createControllerWhenPossible();
            return S_OK;
        });

    // The local handler reference ends with start. A failing HRESULT means the handler will not be
    // called, so the failure is reported here.
    if (const auto result = browser->library->createEnvironment (startInfo.userDataFolder, handler.get());
        FAILED (result))
        failLater ("creating the WebView2 environment failed (" + hex (result) + ")");
}

void WebView2PageView::createControllerWhenPossible()
{
    // Nothing can happen before the environment exists, and there is at most one controller,
    // either made or being made.
    if (failed || ! browser->environment || browser->controller || browser->creatingController)
        return;
    auto* peer = getPeer();
    if (peer == nullptr)
        return; // again when this component reaches a window

    // Cleared in the handler; after a failure, the failed flag stops any later attempt.
    browser->creatingController = true;
    juce::WeakReference<WebView2PageView> weakThis (this);
    auto handler = ControllerHandler::make (
        iidControllerCompletedHandler,
        [weakThis] (HRESULT result, ICoreWebView2Controller* controller)
        {
            auto* self = weakThis.get();
            if (self == nullptr || self->failed)
            {
                // The view went away while the runtime made it: close it, nobody will.
                if (SUCCEEDED (result) && controller != nullptr)
                    controller->lpVtbl->Close (controller);
                return S_OK;
            }
            auto& b = *self->browser;
            // Cleared before the result is checked. On failure the controller stays empty and
            // failed blocks any retry.
            b.creatingController = false;
            if (FAILED (result) || controller == nullptr)
            {
                self->fail ("creating the WebView2 view failed (" + hex (result) + ")");
                return S_OK;
            }

            // Lent as an argument, so share adds the view's own reference.
            b.controller = ComRef<ICoreWebView2Controller>::share (controller);
            ICoreWebView2* webView = nullptr;
            if (FAILED (controller->lpVtbl->get_CoreWebView2 (controller, &webView)) || webView == nullptr)
            {
                self->fail ("the WebView2 view has no web view");
                return S_OK;
            }
            // get_CoreWebView2 fills an out-parameter, whose reference the caller owns, so it is
            // adopted rather than shared.
            b.webView = ComRef<ICoreWebView2>::adopt (webView);

            auto message =
                MessageHandler::make (iidWebMessageReceivedEventHandler,
                                      [weakThis] (ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args)
                                      {
                                          LPWSTR text = nullptr;
                                          if (FAILED (args->lpVtbl->TryGetWebMessageAsString (args, &text)))
                                              return S_OK; // the page posts strings only
                                          // Taken before the view is checked, so the runtime's
                                          // string is freed either way.
                                          const auto messageText = takeString (text);
                                          if (auto* view = weakThis.get(); view != nullptr && ! view->failed)
                                              view->host->handlePageMessage (messageText);
                                          return S_OK;
                                      });
            auto navigation = NavigationHandler::make (
                iidNavigationCompletedEventHandler,
                [weakThis] (ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args)
                {
                    // Starts as FALSE, so a failed get_IsSuccess counts as not loaded. Only
                    // successful navigations reach handlePageLoaded.
                    BOOL success = FALSE;
                    args->lpVtbl->get_IsSuccess (args, &success);
                    if (auto* view = weakThis.get(); view != nullptr && ! view->failed && success)
                        view->host->handlePageLoaded();
                    return S_OK;
                });
            auto resource = ResourceHandler::make (
                iidWebResourceRequestedEventHandler,
                [weakThis] (ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args)
                {
                    auto* view = weakThis.get();
                    // The environment is needed to build a response; without it the request gets
                    // no answer here.
                    if (view == nullptr || view->failed || ! view->browser->environment)
                        return S_OK;
                    ICoreWebView2WebResourceRequest* request = nullptr;
                    if (FAILED (args->lpVtbl->get_Request (args, &request)) || request == nullptr)
                        return S_OK;
                    LPWSTR uriText = nullptr;
                    request->lpVtbl->get_Uri (request, &uriText);
                    // The request is released as soon as its URI is read; only the URI is used.
                    request->lpVtbl->Release (request);
                    const auto uri = takeString (uriText);

                    // "/index.html" for https://juce.backend/index.html?x#y, as the WebKit helper
                    // hands over its paths.
                    const auto root = juce::String (page_platform::resourceProviderRoot()).dropLastCharacters (1);
                    auto path = uri.startsWith (root) ? uri.substring (root.length()) : uri;
                    path = path.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
                    if (path.isEmpty())
                        path = "/";

                    // The deferral lets the answer come after this handler returns. The args are
                    // shared to keep them alive until then, and the environment is copied so a
                    // response can still be made after close drops the view's reference.
                    ICoreWebView2Deferral* deferralObject = nullptr;
                    args->lpVtbl->GetDeferral (args, &deferralObject);
                    auto deferral = ComRef<ICoreWebView2Deferral>::adopt (deferralObject);
                    auto keptArgs = ComRef<ICoreWebView2WebResourceRequestedEventArgs>::share (args);
                    auto environment = view->browser->environment;

                    // The callback may run now or later. It captures only COM references, never
                    // the view.
                    view->host->handleResourceRequest (
                        path,
                        [deferral, keptArgs, environment] (std::optional<std::vector<std::byte>> data,
                                                           const juce::String& mimeType)
                        {
                            // No data means not found: an empty stream, status 404 and text/plain.
                            const auto found = data.has_value();
                            auto* stream =
                                SHCreateMemStream (found ? reinterpret_cast<const BYTE*> (data->data()) : nullptr,
                                                   found ? (UINT) data->size() : 0u);
                            const auto headers =
                                "Content-Type: " +
                                (found && mimeType.isNotEmpty() ? mimeType : juce::String ("text/plain"));
                            ICoreWebView2WebResourceResponse* response = nullptr;
                            environment->lpVtbl->CreateWebResourceResponse (
                                environment.get(), stream, found ? 200 : 404, found ? L"OK" : L"Not Found",
                                headers.toWideCharPointer(), &response);
                            // The local stream reference is released once the response is made,
                            // and the response is released once it has been handed over.
                            if (stream != nullptr)
                                stream->Release();
                            if (response != nullptr)
                            {
                                keptArgs->lpVtbl->put_Response (keptArgs.get(), response);
                                response->lpVtbl->Release (response);
                            }
                            // Completing the deferral ends the request, so it comes last, after
                            // put_Response.
                            if (deferral)
                                deferral->lpVtbl->Complete (deferral.get());
                        });
                    return S_OK;
                });
            auto processFailed =
                ProcessFailedHandler::make (iidProcessFailedEventHandler,
                                            [weakThis] (ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args)
                                            {
                                                // If the kind cannot be read, the failure is
                                                // described as the browser process ending.
                                                int kind = processFailedBrowserProcessExited;
                                                args->lpVtbl->get_ProcessFailedKind (args, &kind);
                                                // fail ignores repeats itself, so no failed check is
                                                // needed here.
                                                if (auto* view = weakThis.get())
                                                    view->fail (describeProcessFailure (kind));
                                                return S_OK;
                                            });

            // Each token is stored in Browser so close can unregister the matching handler. The
            // local handler references end with this lambda.
            auto* v = b.webView.get();
            v->lpVtbl->add_WebMessageReceived (v, message.get(), &b.messageToken);
            v->lpVtbl->add_NavigationCompleted (v, navigation.get(), &b.navigationToken);
            v->lpVtbl->add_WebResourceRequested (v, resource.get(), &b.resourceToken);
            v->lpVtbl->add_ProcessFailed (v, processFailed.get(), &b.processFailedToken);
            // Requests reach the resource handler only when their URI matches a filter. This one
            // covers everything under the provider root, for every kind of resource.
            v->lpVtbl->AddWebResourceRequestedFilter (v, resourceFilter, webResourceContextAll);

            // The view is placed and shown before the page loads, in the same order a peer change
            // uses.
            self->followWindow();
            self->updateBounds();
            self->updateVisibility();

            // The page is navigated to once the backend script is in place for every new document.
            auto scriptAdded = AddScriptHandler::make (iidAddScriptCompletedHandler,
                                                       [weakThis] (HRESULT scriptResult, LPCWSTR)
                                                       {
                                                           auto* view = weakThis.get();
                                                           if (view == nullptr || view->failed)
                                                               return S_OK;
                                                           if (FAILED (scriptResult))
                                                           {
                                                               view->fail ("the page's backend script was refused (" +
                                                                           hex (scriptResult) + ")");
                                                               return S_OK;
                                                           }
                                                           view->browser->scriptInstalled = true;
                                                           view->browser->navigateIfReady();
                                                           return S_OK;
                                                       });
            // With no user script the view is ready at once.
            if (self->startInfo.userScript.isEmpty())
            {
                b.scriptInstalled = true;
                b.navigateIfReady();
            }
            else if (const auto added = v->lpVtbl->AddScriptToExecuteOnDocumentCreated (
                         v, self->startInfo.userScript.toWideCharPointer(), scriptAdded.get());
                     FAILED (added))
                self->fail ("the page's backend script was refused (" + hex (added) + ")");
            // An AddScriptToExecuteOnDocumentCreated that fails straight away is reported there,
            // and its handler is then not awaited.
            return S_OK;
        });

    // Recorded so followWindow can tell when the peer's window has changed.
    browser->parentWindow = (HWND) peer->getNativeHandle();
    // A failing HRESULT means no handler call, so the view fails now instead of waiting.
    if (const auto result = browser->environment->lpVtbl->CreateCoreWebView2Controller (
            browser->environment.get(), browser->parentWindow, handler.get());
        FAILED (result))
        fail ("creating the WebView2 view failed (" + hex (result) + ")");
}

void WebView2PageView::goToURL (const juce::String& url)
{
    // Before the view is ready the URL is only stored. Once it is ready, the URL is sent at once.
    browser->pendingUrl = url;
    browser->navigateIfReady();
}

void WebView2PageView::evaluateJavascript (const juce::String& script)
{
    // Scripts sent before the web view exists, or after a failure, are dropped, not queued.
    if (failed || ! browser->webView)
        return;
    // The result is not wanted; the handler only lets the runtime report back as it expects to.
    auto done = ExecuteScriptHandler::make (iidExecuteScriptCompletedHandler, {});
    browser->webView->lpVtbl->ExecuteScript (browser->webView.get(), script.toWideCharPointer(), done.get());
}

void WebView2PageView::updateBounds()
{
    auto* peer = getPeer();
    if (! browser->controller || peer == nullptr)
        return;
    // The view is a child of the peer's window, placed in its physical pixels.
    const auto area =
        (peer->getAreaCoveredBy (*this).toDouble() * peer->getPlatformScaleFactor()).getSmallestIntegerContainer();
    // A RECT holds left, top, right and bottom, not a width and a height.
    const RECT bounds { area.getX(), area.getY(), area.getRight(), area.getBottom() };
    browser->controller->lpVtbl->put_Bounds (browser->controller.get(), bounds);
}

void WebView2PageView::followWindow()
{
    auto* peer = getPeer();
    if (! browser->controller || peer == nullptr)
        return;
    auto* controller = browser->controller.get();
    auto* window = (HWND) peer->getNativeHandle();
    // The view is reparented when the component has moved to another native window. parentWindow
    // changes only when the runtime accepts the move, so a refused move is tried again on the next
    // call.
    if (window != browser->parentWindow && SUCCEEDED (controller->lpVtbl->put_ParentWindow (controller, window)))
        browser->parentWindow = window;

    RECT place {};
    // The runtime is notified only when the window's screen rectangle changed, so the 200 ms poll
    // does little while nothing moves.
    if (GetWindowRect (window, &place) && ! EqualRect (&place, &browser->parentPlace))
    {
        browser->parentPlace = place;
        controller->lpVtbl->NotifyParentWindowPositionChanged (controller);
    }
}

void WebView2PageView::updateVisibility()
{
    if (browser->controller)
        browser->controller->lpVtbl->put_IsVisible (browser->controller.get(), isShowing() ? TRUE : FALSE);
}

void WebView2PageView::focusGained (FocusChangeType)
{
    // Passes keyboard focus on into the page when the component gains it.
    if (browser->controller)
        browser->controller->lpVtbl->MoveFocus (browser->controller.get(), moveFocusReasonProgrammatic);
}

void WebView2PageView::failLater (const juce::String& reason)
{
    // Told after the browser's constructor returns, so the browser is whole when it hears of it.
    juce::WeakReference<WebView2PageView> weakThis (this);
    // A view destroyed before the queued call runs is skipped through the weak reference.
    juce::MessageManager::callAsync (
        [weakThis, reason]
        {
            if (auto* self = weakThis.get())
                self->fail (reason);
        });
}

void WebView2PageView::fail (const juce::String& reason)
{
    // Only the first reason reaches the host; later ones are dropped.
    if (failed)
        return;
    failed = true;
    // Everything is closed before the host is told, so no callback reaches the host after
    // handleViewFailed.
    browser->close();
    // host is set by start.
    if (host != nullptr)
        host->handleViewFailed (reason);
}

} // namespace corvo::web
