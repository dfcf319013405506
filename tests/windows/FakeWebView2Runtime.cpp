// The tests' own WebView2 runtime: see FakeWebView2Runtime.h. It implements the runtime's side of
// the interfaces in editor/web/WebView2Com.h (whose slot table is checked at compile time) and
// counts references on both sides: its own objects must all be released once, and every handler of
// the view it lets go of must then be free.

#include "FakeWebView2Runtime.h"

#include "editor/web/WebView2Com.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

using namespace corvo::web::webview2;

namespace
{
// Every counter and record the tests read through FakeWebView2_State; FakeWebView2_Reset zeroes
// it, and the test sees later changes because it holds a reference to this same object.
fakewebview2::State state;
// The failures to simulate, set by FakeWebView2_Reset: createEnvironment checks entryPoint and
// environment, and CreateCoreWebView2Controller checks controller.
fakewebview2::Configuration configuration;

//==============================================================================
// Later: the runtime's asynchronous callbacks, run from a thread timer by the test's message pump.

std::deque<std::function<void()>> tasks;
// Zero when no thread timer is armed; later() arms one only in that case, so a run of queued tasks
// shares a single timer.
UINT_PTR timer = 0;

// Thread timer callback, run when the test's message pump dispatches WM_TIMER. The timer is killed
// and cleared first, so it fires once per arming. The loop runs until the queue is empty, so a
// task queued by a running task also runs in this pass; that task's later() arms a new timer,
// which fires on whatever is left.
void CALLBACK runTasks (HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer (nullptr, id);
    timer = 0;
    while (! tasks.empty())
    {
        auto task = std::move (tasks.front());
        tasks.pop_front();
        task();
        // pendingTasks counts down only after the task has returned, so a test waiting for zero
        // also waits for every drop() inside the tasks.
        --state.pendingTasks;
    }
}

// Queues a callback the way the real runtime completes its work: never inside the call that
// started it, always from the message loop.
void later (std::function<void()> task)
{
    tasks.push_back (std::move (task));
    // Incremented as each task is queued, so pendingTasks is nonzero from this moment until
    // runTasks has finished it.
    ++state.pendingTasks;
    if (timer == 0)
        timer = SetTimer (nullptr, 0, 0, runTasks);
}

//==============================================================================
// Reference counting of the runtime's objects. Objects are never freed: a Release after the last
// one is counted as an over-release instead of touching freed memory.

template <typename Interface>
struct Fake : Interface
{
    // Starts at 1, the reference held by whoever called make(); the object stays allocated even
    // when the count reaches zero.
    ULONG references = 1;
    /** Lets go of what the object holds when its last reference goes. */
    std::function<void()> whenReleased;
};

// Shared AddRef slot; it relies on every object of these types being a Fake<Interface> built by
// make().
template <typename Interface>
ULONG STDMETHODCALLTYPE addRef (Interface* self)
{
    return ++static_cast<Fake<Interface>*> (self)->references;
}

// Release slot: at zero, live objects drop by one and whenReleased runs; any later Release is
// counted as an over-release.
template <typename Interface>
ULONG STDMETHODCALLTYPE release (Interface* self)
{
    auto* object = static_cast<Fake<Interface>*> (self);
    // A Release on an object already at zero is counted here and leaves everything else as it was.
    if (object->references == 0)
    {
        ++state.overReleases;
        return 0;
    }
    if (--object->references == 0)
    {
        --state.liveObjects;
        // The callback is moved out before it runs, so it runs once even if it releases this
        // object again while running.
        if (auto whenReleased = std::exchange (object->whenReleased, {}))
            whenReleased();
    }
    return object->references;
}

// Answers only the IUnknown interface id; any other id gets E_NOINTERFACE and a null out pointer.
template <typename Interface>
HRESULT STDMETHODCALLTYPE queryInterface (Interface* self, REFIID riid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    // An unmatched id must clear *out as well, since a COM caller may read it after the failure.
    if (! IsEqualGUID (riid, iidUnknown))
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // A successful QueryInterface hands out a new reference, so the caller owns one Release.
    addRef (self);
    *out = self;
    return S_OK;
}

/** The IUnknown slots of a vtable of the runtime's. */
template <typename Interface>
typename Interface::Vtbl unknownSlots()
{
    // Value-initialised, so every slot a fake does not set stays null.
    typename Interface::Vtbl v {};
    v.QueryInterface = queryInterface<Interface>;
    v.AddRef = addRef<Interface>;
    v.Release = release<Interface>;
    return v;
}

// Creates a fake with its per-type static vtable and counts it as live; the caller owns the first
// reference.
template <typename Object>
Object* make()
{
    auto* object = new Object();
    object->lpVtbl = &Object::vtable();
    ++state.liveObjects;
    return object;
}

/** A handler of the view's, held while the runtime needs it. */
template <typename Handler>
void hold (Handler* handler)
{
    // A reference of the runtime's own on the view's handler, kept until drop().
    handler->lpVtbl->AddRef (handler);
}

/** Lets go of a handler of the view's; the view must not be holding it any more by then. */
template <typename Handler>
void drop (Handler* handler)
{
    // The runtime's Release is expected to be the last one; if the view still holds a reference
    // the count stays above zero and is tallied as a leaked handler.
    if (handler->lpVtbl->Release (handler) != 0)
        ++state.handlersLeaked;
}

// Turns a possibly null wide string into a std::wstring, with null read as empty.
std::wstring text (LPCWSTR s)
{
    return s != nullptr ? std::wstring (s) : std::wstring();
}

// Out strings in COM are allocated with CoTaskMemAlloc so the caller can free them with
// CoTaskMemFree. For L"ab", 3 wide characters are allocated.
LPWSTR taskMemoryCopy (const std::wstring& s)
{
    auto* copy = static_cast<LPWSTR> (CoTaskMemAlloc ((s.size() + 1) * sizeof (wchar_t)));
    // std::wstring::copy writes no terminator, so it is added on the next line.
    s.copy (copy, s.size());
    copy[s.size()] = L'\0';
    return copy;
}

//==============================================================================
/** The handlers registered for one event, by token. */
template <typename Handler>
struct Registrations
{
    // Kept in registration order; the id is the token the view was given back.
    std::vector<std::pair<std::int64_t, Handler*>> handlers;

    // Holds the handler and gives the caller `id` as its token, so remove() can find it.
    void add (Handler* handler, EventRegistrationToken* token, std::int64_t id)
    {
        hold (handler);
        handlers.emplace_back (id, handler);
        token->value = id;
        ++state.handlersAdded;
    }

    // A token that was never given out, or was already removed, matches nothing and is ignored.
    void remove (EventRegistrationToken token)
    {
        for (auto it = handlers.begin(); it != handlers.end(); ++it)
            if (it->first == token.value)
            {
                auto* handler = it->second;
                // Erased before the drop, so the list no longer names the handler when its last
                // reference goes.
                handlers.erase (it);
                ++state.handlersRemoved;
                drop (handler);
                return;
            }
    }

    // Drops every handler; the list is emptied first, so the drops never see it half cleared.
    void dropAll()
    {
        for (auto& [id, handler] : std::exchange (handlers, {}))
            drop (handler);
    }

    // Calls each registered handler with the same arguments, in registration order.
    template <typename... Args>
    void fire (Args... args)
    {
        // Walks a copy, so a handler that adds or removes a registration during Invoke cannot
        // break the loop.
        for (auto [id, handler] : std::vector (handlers))
            handler->lpVtbl->Invoke (handler, args...);
    }
};

//==============================================================================
struct FakeWebMessageArgs : Fake<ICoreWebView2WebMessageReceivedEventArgs>
{
    // The message as posted by the test, handed out unchanged.
    std::wstring message;

    // Built once on first use; every object of this type points at the same table.
    static const Vtbl& vtable()
    {
        static const auto v = []
        {
            auto t = unknownSlots<ICoreWebView2WebMessageReceivedEventArgs>();
            // Returns a fresh task-memory copy each time, so each call gives the caller a string
            // to free.
            t.TryGetWebMessageAsString = [] (ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* out)
            {
                *out = taskMemoryCopy (static_cast<FakeWebMessageArgs*> (self)->message);
                return S_OK;
            };
            return t;
        }();
        return v;
    }
};

// Arguments of a navigation completion that FakeWebView2_CompleteNavigation fires.
struct FakeNavigationArgs : Fake<ICoreWebView2NavigationCompletedEventArgs>
{
    // TRUE unless the test passes otherwise to FakeWebView2_CompleteNavigation.
    BOOL success = TRUE;

    static const Vtbl& vtable()
    {
        static const auto v = []
        {
            auto t = unknownSlots<ICoreWebView2NavigationCompletedEventArgs>();
            t.get_IsSuccess = [] (ICoreWebView2NavigationCompletedEventArgs* self, BOOL* out)
            {
                *out = static_cast<FakeNavigationArgs*> (self)->success;
                return S_OK;
            };
            // The error status is 0 for every navigation, successful or not.
            t.get_WebErrorStatus = [] (ICoreWebView2NavigationCompletedEventArgs*, int* out)
            {
                *out = 0;
                return S_OK;
            };
            return t;
        }();
        return v;
    }
};

// Arguments of a process failure that FakeWebView2_FailProcess fires.
struct FakeProcessFailedArgs : Fake<ICoreWebView2ProcessFailedEventArgs>
{
    // The failure kind exactly as passed to FakeWebView2_FailProcess.
    int kind = 0;

    static const Vtbl& vtable()
    {
        static const auto v = []
        {
            auto t = unknownSlots<ICoreWebView2ProcessFailedEventArgs>();
            t.get_ProcessFailedKind = [] (ICoreWebView2ProcessFailedEventArgs* self, int* out)
            {
                *out = static_cast<FakeProcessFailedArgs*> (self)->kind;
                return S_OK;
            };
            return t;
        }();
        return v;
    }
};

// The request object a resource event carries; only its URI can be read.
struct FakeRequest : Fake<ICoreWebView2WebResourceRequest>
{
    std::wstring uri;

    static const Vtbl& vtable()
    {
        static const auto v = []
        {
            auto t = unknownSlots<ICoreWebView2WebResourceRequest>();
            t.get_Uri = [] (ICoreWebView2WebResourceRequest* self, LPWSTR* out)
            {
                *out = taskMemoryCopy (static_cast<FakeRequest*> (self)->uri);
                return S_OK;
            };
            return t;
        }();
        return v;
    }
};

// A response made by CreateWebResourceResponse; what it holds is read only by put_Response.
struct FakeResponse : Fake<ICoreWebView2WebResourceResponse>
{
    // Status, reason, headers and body recorded when the response is created.
    fakewebview2::Response recorded;

    static const Vtbl& vtable()
    {
        // IUnknown slots only: put_Response reads the response's fields directly, not through its
        // interface.
        static const auto v = unknownSlots<ICoreWebView2WebResourceResponse>();
        return v;
    }
};

// The deferral a resource handler takes, to answer after its Invoke has returned.
struct FakeDeferral : Fake<ICoreWebView2Deferral>
{
    // Index into state.responses, the slot whose deferralCompleted Complete sets.
    size_t request = 0;

    static const Vtbl& vtable()
    {
        static const auto v = []
        {
            auto t = unknownSlots<ICoreWebView2Deferral>();
            t.Complete = [] (ICoreWebView2Deferral* self)
            {
                // Only marks the slot: the answer itself arrives through put_Response, before or
                // after this.
                state.responses[static_cast<FakeDeferral*> (self)->request].deferralCompleted = true;
                return S_OK;
            };
            return t;
        }();
        return v;
    }
};

// The arguments of one FakeWebView2_RequestResource call; they own one reference on the request.
struct FakeResourceArgs : Fake<ICoreWebView2WebResourceRequestedEventArgs>
{
    // Released through whenReleased when these arguments' last reference goes.
    FakeRequest* request = nullptr;
    // Index of this request's slot in state.responses, shared with any deferral taken from it.
    size_t index = 0;

    static const Vtbl& vtable()
    {
        static const auto v = []
        {
            auto t = unknownSlots<ICoreWebView2WebResourceRequestedEventArgs>();
            // AddRefs before handing the request out, as COM out parameters require; the caller
            // releases it.
            t.get_Request = [] (ICoreWebView2WebResourceRequestedEventArgs* self, ICoreWebView2WebResourceRequest** out)
            {
                auto* request = static_cast<FakeResourceArgs*> (self)->request;
                request->lpVtbl->AddRef (request);
                *out = request;
                return S_OK;
            };
            // Copies the recorded response into the request's slot and marks it answered.
            t.put_Response = [] (ICoreWebView2WebResourceRequestedEventArgs* self, ICoreWebView2WebResourceResponse* r)
            {
                auto& response = state.responses[static_cast<FakeResourceArgs*> (self)->index];
                // Complete may already have run: a handler that takes a deferral, finishes it and
                // only then calls put_Response. Keeping the flag stops the copy on the next line
                // from clearing it.
                const auto completed = response.deferralCompleted;
                response = static_cast<FakeResponse*> (r)->recorded;
                response.answered = true;
                response.deferralCompleted = completed;
                return S_OK;
            };
            // Each call creates a new deferral whose one reference belongs to the caller, so
            // liveObjects only returns to zero once the view releases it.
            t.GetDeferral = [] (ICoreWebView2WebResourceRequestedEventArgs* self, ICoreWebView2Deferral** out)
            {
                auto* deferral = make<FakeDeferral>();
                deferral->request = static_cast<FakeResourceArgs*> (self)->index;
                *out = deferral;
                return S_OK;
            };
            return t;
        }();
        return v;
    }
};

//==============================================================================
struct FakeWebView : Fake<ICoreWebView2>
{
    // One counter for all four event kinds, so tokens are unique across events; the first one
    // given out is 1.
    std::int64_t nextToken = 1;
    // One list of registrations per event the view subscribes to; Close and the view's last
    // Release drop all four.
    Registrations<ICoreWebView2WebMessageReceivedEventHandler> messages;
    Registrations<ICoreWebView2NavigationCompletedEventHandler> navigations;
    Registrations<ICoreWebView2WebResourceRequestedEventHandler> resources;
    Registrations<ICoreWebView2ProcessFailedEventHandler> processFailures;

    // Valid because each ICoreWebView2 this runtime hands out is a FakeWebView.
    static FakeWebView* self (ICoreWebView2* v) { return static_cast<FakeWebView*> (v); }

    static const Vtbl& vtable()
    {
        static const auto table = []
        {
            auto t = unknownSlots<ICoreWebView2>();
            // Records the URI and fires nothing: completion comes only when the test calls
            // FakeWebView2_CompleteNavigation.
            t.Navigate = [] (ICoreWebView2*, LPCWSTR uri)
            {
                state.navigations.push_back (text (uri));
                return S_OK;
            };
            t.add_NavigationCompleted =
                [] (ICoreWebView2* v, ICoreWebView2NavigationCompletedEventHandler* h, EventRegistrationToken* token)
            {
                self (v)->navigations.add (h, token, self (v)->nextToken++);
                return S_OK;
            };
            t.remove_NavigationCompleted = [] (ICoreWebView2* v, EventRegistrationToken token)
            {
                self (v)->navigations.remove (token);
                return S_OK;
            };
            t.add_ProcessFailed =
                [] (ICoreWebView2* v, ICoreWebView2ProcessFailedEventHandler* h, EventRegistrationToken* token)
            {
                self (v)->processFailures.add (h, token, self (v)->nextToken++);
                return S_OK;
            };
            t.remove_ProcessFailed = [] (ICoreWebView2* v, EventRegistrationToken token)
            {
                self (v)->processFailures.remove (token);
                return S_OK;
            };
            t.AddScriptToExecuteOnDocumentCreated =
                [] (ICoreWebView2*, LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h)
            {
                // Recorded as soon as it is added. The completion, with the id "script-1", arrives
                // later from the message loop, and the handler is held until then.
                state.documentScripts.push_back (text (script));
                if (h != nullptr)
                {
                    hold (h);
                    later (
                        [h]
                        {
                            h->lpVtbl->Invoke (h, S_OK, L"script-1");
                            drop (h);
                        });
                }
                return S_OK;
            };
            // Records the script; the completion handler later gets the JSON result "null"
            // whatever the script was.
            t.ExecuteScript = [] (ICoreWebView2*, LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* h)
            {
                state.executedScripts.push_back (text (script));
                if (h != nullptr)
                {
                    hold (h);
                    later (
                        [h]
                        {
                            h->lpVtbl->Invoke (h, S_OK, L"null");
                            drop (h);
                        });
                }
                return S_OK;
            };
            t.add_WebMessageReceived =
                [] (ICoreWebView2* v, ICoreWebView2WebMessageReceivedEventHandler* h, EventRegistrationToken* token)
            {
                self (v)->messages.add (h, token, self (v)->nextToken++);
                return S_OK;
            };
            t.remove_WebMessageReceived = [] (ICoreWebView2* v, EventRegistrationToken token)
            {
                self (v)->messages.remove (token);
                return S_OK;
            };
            t.add_WebResourceRequested =
                [] (ICoreWebView2* v, ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* token)
            {
                self (v)->resources.add (h, token, self (v)->nextToken++);
                return S_OK;
            };
            t.remove_WebResourceRequested = [] (ICoreWebView2* v, EventRegistrationToken token)
            {
                self (v)->resources.remove (token);
                return S_OK;
            };
            // Records the filter only; FakeWebView2_RequestResource fires every registered
            // resource handler whatever the URI.
            t.AddWebResourceRequestedFilter = [] (ICoreWebView2*, LPCWSTR uri, int)
            {
                state.resourceFilters.push_back (text (uri));
                return S_OK;
            };
            return t;
        }();
        return table;
    }
};

/** The web view the test plays the page of: the last one created. */
FakeWebView* currentWebView = nullptr;

// The controller the view gets from CreateCoreWebView2Controller; it owns one reference on its web
// view and one on its environment.
struct FakeController : Fake<ICoreWebView2Controller>
{
    FakeWebView* webView = nullptr;
    // Starts visible; put_IsVisible changes it and adds each value to state.visibility.
    BOOL visible = TRUE;
    // Starts all zero; every put_Bounds is appended to state.bounds, so a test can read the whole
    // sequence.
    RECT bounds {};

    static FakeController* self (ICoreWebView2Controller* c) { return static_cast<FakeController*> (c); }

    static const Vtbl& vtable()
    {
        static const auto v = []
        {
            auto t = unknownSlots<ICoreWebView2Controller>();
            t.get_IsVisible = [] (ICoreWebView2Controller* c, BOOL* out)
            {
                *out = self (c)->visible;
                return S_OK;
            };
            t.put_IsVisible = [] (ICoreWebView2Controller* c, BOOL visible)
            {
                self (c)->visible = visible;
                state.visibility.push_back (visible);
                return S_OK;
            };
            t.get_Bounds = [] (ICoreWebView2Controller* c, RECT* out)
            {
                *out = self (c)->bounds;
                return S_OK;
            };
            t.put_Bounds = [] (ICoreWebView2Controller* c, RECT bounds)
            {
                self (c)->bounds = bounds;
                state.bounds.push_back (bounds);
                return S_OK;
            };
            // Counts focus moves only; the focus reason passed is ignored.
            t.MoveFocus = [] (ICoreWebView2Controller*, int)
            {
                ++state.focusMoves;
                return S_OK;
            };
            // Overwrites the parent set at creation and counts each change.
            t.put_ParentWindow = [] (ICoreWebView2Controller*, HWND parent)
            {
                state.parentWindow = parent;
                ++state.parentChanges;
                return S_OK;
            };
            t.NotifyParentWindowPositionChanged = [] (ICoreWebView2Controller*)
            {
                ++state.parentMoves;
                return S_OK;
            };
            // Dropping every handler here is what lets a test find handlersLeaked at zero after
            // the editor closes; the controller and web view themselves keep their references.
            t.Close = [] (ICoreWebView2Controller* c)
            {
                ++state.controllersClosed;
                // A closed view fires nothing more and lets go of its handlers, as the runtime does.
                auto* webView = self (c)->webView;
                webView->messages.dropAll();
                webView->navigations.dropAll();
                webView->resources.dropAll();
                webView->processFailures.dropAll();
                return S_OK;
            };
            // AddRefs before handing out; the web view's own reference stays with the controller.
            t.get_CoreWebView2 = [] (ICoreWebView2Controller* c, ICoreWebView2** out)
            {
                auto* webView = self (c)->webView;
                webView->lpVtbl->AddRef (webView);
                *out = webView;
                return S_OK;
            };
            return t;
        }();
        return v;
    }
};

// The environment passed to the view's creation handler; it makes controllers and resource
// responses.
struct FakeEnvironment : Fake<ICoreWebView2Environment>
{
    static const Vtbl& vtable()
    {
        static const auto v = []
        {
            auto t = unknownSlots<ICoreWebView2Environment>();
            // Records the parent window and creates the controller later, from the message loop,
            // as the real runtime does.
            t.CreateCoreWebView2Controller = [] (ICoreWebView2Environment* environment, HWND parent,
                                                 ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h)
            {
                ++state.controllersCreated;
                state.parentWindow = parent;
                hold (h);
                // Kept until the controller is released on success, or released at the end of the
                // task on a configured failure.
                environment->lpVtbl->AddRef (environment); // the view being made holds its environment
                later (
                    [h, environment]
                    {
                        // A configured failure reaches the handler with that HRESULT and no
                        // controller.
                        if (FAILED (configuration.controller))
                            h->lpVtbl->Invoke (h, configuration.controller, nullptr);
                        else
                        {
                            // Controller and web view each start with one reference. Counting: the
                            // view AddRefs the controller inside Invoke (2), the release below
                            // takes it to 1, and the view's final Release takes it to 0 and runs
                            // whenReleased.
                            auto* controller = make<FakeController>();
                            auto* webView = make<FakeWebView>();
                            controller->webView = webView;
                            currentWebView = webView;
                            // On the controller's last Release: the web view and environment
                            // references it owned are given back.
                            controller->whenReleased = [webView, environment]
                            {
                                webView->lpVtbl->Release (webView);
                                environment->lpVtbl->Release (environment);
                            };
                            // If the web view's last reference goes, its handlers are dropped, the
                            // same as Close does.
                            webView->whenReleased = [webView]
                            {
                                webView->messages.dropAll();
                                webView->navigations.dropAll();
                                webView->resources.dropAll();
                                webView->processFailures.dropAll();
                            };
                            h->lpVtbl->Invoke (h, S_OK, controller);
                            // Gives up the creation reference; the controller stays counted only
                            // by what the view kept during Invoke.
                            controller->lpVtbl->Release (controller);
                        }
                        // The reference taken at creation is returned here only on the failure
                        // path; on success the controller's whenReleased returns it.
                        if (FAILED (configuration.controller))
                            environment->lpVtbl->Release (environment);
                        drop (h);
                    });
                return S_OK;
            };
            // Creates a response owned by the caller, holding a copy of everything the view passed
            // in.
            t.CreateWebResourceResponse = [] (ICoreWebView2Environment*, IStream* content, int status, LPCWSTR reason,
                                              LPCWSTR headers, ICoreWebView2WebResourceResponse** out)
            {
                auto* response = make<FakeResponse>();
                response->recorded.status = status;
                response->recorded.reasonPhrase = text (reason);
                response->recorded.headers = text (headers);
                if (content != nullptr)
                {
                    LARGE_INTEGER start {};
                    // Seeks back to the start, so the whole body is read even if the view left the
                    // stream's position at its end.
                    content->Seek (start, STREAM_SEEK_SET, nullptr);
                    char buffer[4096];
                    ULONG read = 0;
                    // Reads 4096 bytes at a time until Read fails or reads nothing. A 5000-byte
                    // page takes reads of 4096, 904, then 0.
                    while (SUCCEEDED (content->Read (buffer, sizeof (buffer), &read)) && read > 0)
                        response->recorded.content.append (buffer, read);
                }
                *out = response;
                return S_OK;
            };
            return t;
        }();
        return v;
    }
};
} // namespace

//==============================================================================
namespace
{
// Shared by both exported entry points; `entryPoint` records which one the view called.
HRESULT createEnvironment (const char* entryPoint, LPCWSTR userDataFolder,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)
{
    // A configured entry-point failure is returned synchronously: nothing is recorded and the
    // handler is neither held nor called.
    if (FAILED (configuration.entryPoint))
        return configuration.entryPoint;
    ++state.environmentsCreated;
    state.entryPoint = entryPoint;
    state.userDataFolder = text (userDataFolder);
    hold (handler);
    later (
        [handler]
        {
            // A configured environment failure reaches the handler with that HRESULT and a null
            // environment.
            if (FAILED (configuration.environment))
                handler->lpVtbl->Invoke (handler, configuration.environment, nullptr);
            else
            {
                auto* environment = make<FakeEnvironment>();
                handler->lpVtbl->Invoke (handler, S_OK, environment);
                // The creation reference goes here, so the environment outlives this call only
                // through what the view kept, plus the references its controller creations take.
                environment->lpVtbl->Release (environment);
            }
            drop (handler);
        });
    return S_OK;
}
} // namespace

/** WebView2Loader.dll's entry point. */
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2EnvironmentWithOptions (LPCWSTR, LPCWSTR userDataFolder, IUnknown*,
                                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)
{
    // Records entry point "loader"; the browser folder and options are ignored.
    return createEnvironment ("loader", userDataFolder, handler);
}

/** An installed runtime's entry point (EmbeddedBrowserWebView.dll), for an installed runtime only. */
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal (bool, int runtimeKind, LPCWSTR userDataFolder, IUnknown*,
                                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)
{
    // Only runtime kind 0 is accepted; any other kind gets E_INVALIDARG and nothing is recorded.
    constexpr int installedRuntimeKind = 0;
    if (runtimeKind != installedRuntimeKind)
        return E_INVALIDARG;
    return createEnvironment ("installed", userDataFolder, handler);
}

// Starts a test: zeroes every counter and record, takes the new configuration, discards queued
// callbacks without running them, and forgets the current web view.
extern "C" __declspec(dllexport) void FakeWebView2_Reset (const fakewebview2::Configuration& newConfiguration)
{
    state = {};
    configuration = newConfiguration;
    tasks.clear();
    currentWebView = nullptr;
}

// Returns the live state, not a copy, so the test can read the same reference while later
// callbacks keep changing it.
extern "C" __declspec(dllexport) const fakewebview2::State& FakeWebView2_State()
{
    return state;
}

// Plays the page posting a message. With no web view created yet, nothing happens.
extern "C" __declspec(dllexport) void FakeWebView2_PostMessage (const wchar_t* message)
{
    if (currentWebView == nullptr)
        return;
    // The arguments' one reference is released right after the handlers return, so a handler that
    // wants them longer must AddRef them.
    auto* args = make<FakeWebMessageArgs>();
    args->message = message;
    currentWebView->messages.fire (static_cast<ICoreWebView2*> (currentWebView),
                                   static_cast<ICoreWebView2WebMessageReceivedEventArgs*> (args));
    args->lpVtbl->Release (args);
}

// Plays the end of the page's navigation, reporting `success` to every registered handler.
extern "C" __declspec(dllexport) void FakeWebView2_CompleteNavigation (BOOL success)
{
    if (currentWebView == nullptr)
        return;
    auto* args = make<FakeNavigationArgs>();
    args->success = success;
    currentWebView->navigations.fire (static_cast<ICoreWebView2*> (currentWebView),
                                      static_cast<ICoreWebView2NavigationCompletedEventArgs*> (args));
    args->lpVtbl->Release (args);
}

// Plays the browser process failing with `kind`; handlers run synchronously inside this call.
extern "C" __declspec(dllexport) void FakeWebView2_FailProcess (int kind)
{
    if (currentWebView == nullptr)
        return;
    auto* args = make<FakeProcessFailedArgs>();
    args->kind = kind;
    currentWebView->processFailures.fire (static_cast<ICoreWebView2*> (currentWebView),
                                          static_cast<ICoreWebView2ProcessFailedEventArgs*> (args));
    args->lpVtbl->Release (args);
}

// Returns the index of the new slot in state.responses; the first request of a test returns 0.
extern "C" __declspec(dllexport) int FakeWebView2_RequestResource (const wchar_t* uri)
{
    const auto index = state.responses.size();
    // The slot is added even with no web view, so the index returned is always valid; such a slot
    // stays unanswered.
    state.responses.emplace_back();
    if (currentWebView == nullptr)
        return (int) index;
    auto* request = make<FakeRequest>();
    request->uri = uri;
    auto* args = make<FakeResourceArgs>();
    args->request = request;
    args->index = index;
    // The request's creation reference is handed to the arguments, so both reach zero together
    // once every handler has let go.
    args->whenReleased = [request] { request->lpVtbl->Release (request); };
    currentWebView->resources.fire (static_cast<ICoreWebView2*> (currentWebView),
                                    static_cast<ICoreWebView2WebResourceRequestedEventArgs*> (args));
    // A handler that took a deferral still holds the deferral, but after this release the
    // arguments are live only if the handler kept a reference.
    args->lpVtbl->Release (args);
    return (int) index;
}
