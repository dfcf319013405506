#pragma once

// Our own declarations of the WebView2 COM interfaces the Windows page view calls: the stable 1.0
// interfaces only, each written as the table of function pointers COM lays out in memory (the C
// form of a COM interface), in the slot order of Microsoft's published interface definitions
// (WebView2.idl, SDK 1.0). Slots the editor never calls keep their place as untyped entries under
// their published names. The table at the end of this file checks, at compile time, the slot of
// every entry the editor or the test runtime calls.
//
// The same declarations serve the view (which calls the runtime's objects and implements the
// handlers) and the tests' fake runtime (which implements the runtime's objects and calls the
// handlers). On x64 Windows there is one calling convention; STDMETHODCALLTYPE is kept for clarity.
//
// Threading: the runtime calls and is called on the thread that created the environment (the
// message thread, in a single-threaded apartment).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <objidl.h>

#include <cstddef>
#include <cstdint>

namespace corvo::web::webview2
{

/** A slot the editor never calls: only its place in the table matters. */
using UnusedSlot = void*;

/** The token an add_ call returns and the matching remove_ call takes. */
struct EventRegistrationToken
{
    std::int64_t value;
};

/** COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL: a resource filter for every kind of request. */
constexpr int webResourceContextAll = 0;
/** COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC. */
constexpr int moveFocusReasonProgrammatic = 0;
/** COREWEBVIEW2_PROCESS_FAILED_KIND values (the 1.0 set). */
constexpr int processFailedBrowserProcessExited = 0;
constexpr int processFailedRenderProcessExited = 1;
constexpr int processFailedRenderProcessUnresponsive = 2;

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2WebResourceResponse;

#define SORREL_WEBVIEW2_UNKNOWN_SLOTS(Self)                                                                            \
    HRESULT (STDMETHODCALLTYPE* QueryInterface) (Self*, REFIID, void**);                                               \
    ULONG (STDMETHODCALLTYPE* AddRef) (Self*);                                                                         \
    ULONG (STDMETHODCALLTYPE* Release) (Self*);

//==============================================================================
// Handlers: implemented by the caller, invoked by the runtime. Each has one method after IUnknown.

/** The vtable shape shared by every handler: IUnknown, then Invoke (slot 3). `Tag` keeps handlers
    with the same arguments apart as types. */
template <typename Tag, typename... Args>
struct HandlerInterface
{
    struct Vtbl
    {
        SORREL_WEBVIEW2_UNKNOWN_SLOTS (HandlerInterface)
        HRESULT (STDMETHODCALLTYPE* Invoke) (HandlerInterface*, Args...);
    };
    const Vtbl* lpVtbl;
};

struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;

using ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler =
    HandlerInterface<struct EnvironmentCompletedTag, HRESULT, ICoreWebView2Environment*>;
using ICoreWebView2CreateCoreWebView2ControllerCompletedHandler =
    HandlerInterface<struct ControllerCompletedTag, HRESULT, ICoreWebView2Controller*>;
using ICoreWebView2WebMessageReceivedEventHandler =
    HandlerInterface<struct WebMessageReceivedTag, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using ICoreWebView2NavigationCompletedEventHandler =
    HandlerInterface<struct NavigationCompletedTag, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>;
using ICoreWebView2WebResourceRequestedEventHandler =
    HandlerInterface<struct WebResourceRequestedTag, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
using ICoreWebView2ProcessFailedEventHandler =
    HandlerInterface<struct ProcessFailedTag, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler =
    HandlerInterface<struct AddScriptCompletedTag, HRESULT, LPCWSTR>;
using ICoreWebView2ExecuteScriptCompletedHandler = HandlerInterface<struct ExecuteScriptCompletedTag, HRESULT, LPCWSTR>;

//==============================================================================
/** The runtime's browser environment: makes views (controllers) and resource responses. */
struct ICoreWebView2Environment
{
    struct Vtbl
    {
        SORREL_WEBVIEW2_UNKNOWN_SLOTS (ICoreWebView2Environment)
        HRESULT (STDMETHODCALLTYPE* CreateCoreWebView2Controller)
        (ICoreWebView2Environment*, HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*);
        HRESULT (STDMETHODCALLTYPE* CreateWebResourceResponse)
        (ICoreWebView2Environment*, IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
         ICoreWebView2WebResourceResponse** response);
        UnusedSlot get_BrowserVersionString;
        UnusedSlot add_NewBrowserVersionAvailable;
        UnusedSlot remove_NewBrowserVersionAvailable;
    };
    const Vtbl* lpVtbl;
};

/** A view in a parent window: bounds, visibility, focus, closing, and its web view. */
struct ICoreWebView2Controller
{
    struct Vtbl
    {
        SORREL_WEBVIEW2_UNKNOWN_SLOTS (ICoreWebView2Controller)
        HRESULT (STDMETHODCALLTYPE* get_IsVisible) (ICoreWebView2Controller*, BOOL* isVisible);
        HRESULT (STDMETHODCALLTYPE* put_IsVisible) (ICoreWebView2Controller*, BOOL isVisible);
        HRESULT (STDMETHODCALLTYPE* get_Bounds) (ICoreWebView2Controller*, RECT* bounds);
        HRESULT (STDMETHODCALLTYPE* put_Bounds) (ICoreWebView2Controller*, RECT bounds);
        UnusedSlot get_ZoomFactor;
        UnusedSlot put_ZoomFactor;
        UnusedSlot add_ZoomFactorChanged;
        UnusedSlot remove_ZoomFactorChanged;
        UnusedSlot SetBoundsAndZoomFactor;
        HRESULT (STDMETHODCALLTYPE* MoveFocus) (ICoreWebView2Controller*, int reason);
        UnusedSlot add_MoveFocusRequested;
        UnusedSlot remove_MoveFocusRequested;
        UnusedSlot add_GotFocus;
        UnusedSlot remove_GotFocus;
        UnusedSlot add_LostFocus;
        UnusedSlot remove_LostFocus;
        UnusedSlot add_AcceleratorKeyPressed;
        UnusedSlot remove_AcceleratorKeyPressed;
        UnusedSlot get_ParentWindow;
        HRESULT (STDMETHODCALLTYPE* put_ParentWindow) (ICoreWebView2Controller*, HWND parentWindow);
        HRESULT (STDMETHODCALLTYPE* NotifyParentWindowPositionChanged) (ICoreWebView2Controller*);
        HRESULT (STDMETHODCALLTYPE* Close) (ICoreWebView2Controller*);
        HRESULT (STDMETHODCALLTYPE* get_CoreWebView2) (ICoreWebView2Controller*, ICoreWebView2** coreWebView2);
    };
    const Vtbl* lpVtbl;
};

/** The web view: navigation, scripts, messages from the page, resource interception, process failures. */
struct ICoreWebView2
{
    struct Vtbl
    {
        SORREL_WEBVIEW2_UNKNOWN_SLOTS (ICoreWebView2)
        UnusedSlot get_Settings;
        UnusedSlot get_Source;
        HRESULT (STDMETHODCALLTYPE* Navigate) (ICoreWebView2*, LPCWSTR uri);
        UnusedSlot NavigateToString;
        UnusedSlot add_NavigationStarting;
        UnusedSlot remove_NavigationStarting;
        UnusedSlot add_ContentLoading;
        UnusedSlot remove_ContentLoading;
        UnusedSlot add_SourceChanged;
        UnusedSlot remove_SourceChanged;
        UnusedSlot add_HistoryChanged;
        UnusedSlot remove_HistoryChanged;
        HRESULT (STDMETHODCALLTYPE* add_NavigationCompleted)
        (ICoreWebView2*, ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken* token);
        HRESULT (STDMETHODCALLTYPE* remove_NavigationCompleted) (ICoreWebView2*, EventRegistrationToken token);
        UnusedSlot add_FrameNavigationStarting;
        UnusedSlot remove_FrameNavigationStarting;
        UnusedSlot add_FrameNavigationCompleted;
        UnusedSlot remove_FrameNavigationCompleted;
        UnusedSlot add_ScriptDialogOpening;
        UnusedSlot remove_ScriptDialogOpening;
        UnusedSlot add_PermissionRequested;
        UnusedSlot remove_PermissionRequested;
        HRESULT (STDMETHODCALLTYPE* add_ProcessFailed)
        (ICoreWebView2*, ICoreWebView2ProcessFailedEventHandler*, EventRegistrationToken* token);
        HRESULT (STDMETHODCALLTYPE* remove_ProcessFailed) (ICoreWebView2*, EventRegistrationToken token);
        HRESULT (STDMETHODCALLTYPE* AddScriptToExecuteOnDocumentCreated)
        (ICoreWebView2*, LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*);
        UnusedSlot RemoveScriptToExecuteOnDocumentCreated;
        HRESULT (STDMETHODCALLTYPE* ExecuteScript)
        (ICoreWebView2*, LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler*);
        UnusedSlot CapturePreview;
        UnusedSlot Reload;
        UnusedSlot PostWebMessageAsJson;
        UnusedSlot PostWebMessageAsString;
        HRESULT (STDMETHODCALLTYPE* add_WebMessageReceived)
        (ICoreWebView2*, ICoreWebView2WebMessageReceivedEventHandler*, EventRegistrationToken* token);
        HRESULT (STDMETHODCALLTYPE* remove_WebMessageReceived) (ICoreWebView2*, EventRegistrationToken token);
        UnusedSlot CallDevToolsProtocolMethod;
        UnusedSlot get_BrowserProcessId;
        UnusedSlot get_CanGoBack;
        UnusedSlot get_CanGoForward;
        UnusedSlot GoBack;
        UnusedSlot GoForward;
        UnusedSlot GetDevToolsProtocolEventReceiver;
        UnusedSlot Stop;
        UnusedSlot add_NewWindowRequested;
        UnusedSlot remove_NewWindowRequested;
        UnusedSlot add_DocumentTitleChanged;
        UnusedSlot remove_DocumentTitleChanged;
        UnusedSlot get_DocumentTitle;
        UnusedSlot AddHostObjectToScript;
        UnusedSlot RemoveHostObjectFromScript;
        UnusedSlot OpenDevToolsWindow;
        UnusedSlot add_ContainsFullScreenElementChanged;
        UnusedSlot remove_ContainsFullScreenElementChanged;
        UnusedSlot get_ContainsFullScreenElement;
        HRESULT (STDMETHODCALLTYPE* add_WebResourceRequested)
        (ICoreWebView2*, ICoreWebView2WebResourceRequestedEventHandler*, EventRegistrationToken* token);
        HRESULT (STDMETHODCALLTYPE* remove_WebResourceRequested) (ICoreWebView2*, EventRegistrationToken token);
        HRESULT (STDMETHODCALLTYPE* AddWebResourceRequestedFilter) (ICoreWebView2*, LPCWSTR uri, int resourceContext);
        UnusedSlot RemoveWebResourceRequestedFilter;
        UnusedSlot add_WindowCloseRequested;
        UnusedSlot remove_WindowCloseRequested;
    };
    const Vtbl* lpVtbl;
};

/** A message the page posted through window.chrome.webview.postMessage. */
struct ICoreWebView2WebMessageReceivedEventArgs
{
    struct Vtbl
    {
        SORREL_WEBVIEW2_UNKNOWN_SLOTS (ICoreWebView2WebMessageReceivedEventArgs)
        UnusedSlot get_Source;
        UnusedSlot get_WebMessageAsJson;
        /** The string the page posted (CoTaskMemAlloc'd); fails when the page posted something else. */
        HRESULT (STDMETHODCALLTYPE* TryGetWebMessageAsString)
        (ICoreWebView2WebMessageReceivedEventArgs*, LPWSTR* webMessageAsString);
    };
    const Vtbl* lpVtbl;
};

/** The end of a navigation: whether it succeeded. */
struct ICoreWebView2NavigationCompletedEventArgs
{
    struct Vtbl
    {
        SORREL_WEBVIEW2_UNKNOWN_SLOTS (ICoreWebView2NavigationCompletedEventArgs)
        HRESULT (STDMETHODCALLTYPE* get_IsSuccess) (ICoreWebView2NavigationCompletedEventArgs*, BOOL* isSuccess);
        HRESULT (STDMETHODCALLTYPE* get_WebErrorStatus) (ICoreWebView2NavigationCompletedEventArgs*, int* status);
        UnusedSlot get_NavigationId;
    };
    const Vtbl* lpVtbl;
};

/** Which of the runtime's processes failed. */
struct ICoreWebView2ProcessFailedEventArgs
{
    struct Vtbl
    {
        SORREL_WEBVIEW2_UNKNOWN_SLOTS (ICoreWebView2ProcessFailedEventArgs)
        HRESULT (STDMETHODCALLTYPE* get_ProcessFailedKind) (ICoreWebView2ProcessFailedEventArgs*, int* kind);
    };
    const Vtbl* lpVtbl;
};

/** An intercepted request: its address. */
struct ICoreWebView2WebResourceRequest
{
    struct Vtbl
    {
        SORREL_WEBVIEW2_UNKNOWN_SLOTS (ICoreWebView2WebResourceRequest)
        HRESULT (STDMETHODCALLTYPE* get_Uri) (ICoreWebView2WebResourceRequest*, LPWSTR* uri);
        UnusedSlot put_Uri;
        UnusedSlot get_Method;
        UnusedSlot put_Method;
        UnusedSlot get_Content;
        UnusedSlot put_Content;
        UnusedSlot get_Headers;
    };
    const Vtbl* lpVtbl;
};

/** A response made by the environment and handed to an intercepted request. */
struct ICoreWebView2WebResourceResponse
{
    struct Vtbl
    {
        SORREL_WEBVIEW2_UNKNOWN_SLOTS (ICoreWebView2WebResourceResponse)
        UnusedSlot get_Content;
        UnusedSlot put_Content;
        UnusedSlot get_Headers;
        UnusedSlot get_StatusCode;
        UnusedSlot put_StatusCode;
        UnusedSlot get_ReasonPhrase;
        UnusedSlot put_ReasonPhrase;
    };
    const Vtbl* lpVtbl;
};

/** Lets an intercepted request be answered after its handler returns. */
struct ICoreWebView2Deferral
{
    struct Vtbl
    {
        SORREL_WEBVIEW2_UNKNOWN_SLOTS (ICoreWebView2Deferral)
        HRESULT (STDMETHODCALLTYPE* Complete) (ICoreWebView2Deferral*);
    };
    const Vtbl* lpVtbl;
};

/** An intercepted request, to be answered with a response (possibly later, through a deferral). */
struct ICoreWebView2WebResourceRequestedEventArgs
{
    struct Vtbl
    {
        SORREL_WEBVIEW2_UNKNOWN_SLOTS (ICoreWebView2WebResourceRequestedEventArgs)
        HRESULT (STDMETHODCALLTYPE* get_Request)
        (ICoreWebView2WebResourceRequestedEventArgs*, ICoreWebView2WebResourceRequest** request);
        UnusedSlot get_Response;
        HRESULT (STDMETHODCALLTYPE* put_Response)
        (ICoreWebView2WebResourceRequestedEventArgs*, ICoreWebView2WebResourceResponse* response);
        HRESULT (STDMETHODCALLTYPE* GetDeferral)
        (ICoreWebView2WebResourceRequestedEventArgs*, ICoreWebView2Deferral** deferral);
        UnusedSlot get_ResourceContext;
    };
    const Vtbl* lpVtbl;
};

#undef SORREL_WEBVIEW2_UNKNOWN_SLOTS

//==============================================================================
// The entry points: WebView2Loader.dll's documented export, and the one the installed runtime's
// EmbeddedBrowserWebView.dll offers its loader (the same creation, told which runtime it is).

/** CreateCoreWebView2EnvironmentWithOptions (WebView2Loader.dll). The options are passed as null. */
using CreateEnvironmentWithOptions =
    HRESULT (STDMETHODCALLTYPE*) (LPCWSTR browserExecutableFolder, LPCWSTR userDataFolder, IUnknown* environmentOptions,
                                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

/** CreateWebViewEnvironmentWithOptionsInternal (EmbeddedBrowserWebView.dll of an installed runtime):
    whether to join a running browser process, the runtime's kind (0: installed), the user data folder,
    the options (null) and the handler. */
using CreateEnvironmentInternal = HRESULT (STDMETHODCALLTYPE*) (
    bool checkRunningInstance, int runtimeKind, LPCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

//==============================================================================
// Interface identities (WebView2.idl).

constexpr GUID iidUnknown { 0x00000000, 0x0000, 0x0000, { 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
constexpr GUID iidEnvironmentCompletedHandler {
    0x4e8a3389, 0xc9d8, 0x4bd2, { 0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d }
};
constexpr GUID iidControllerCompletedHandler {
    0x6c4819f3, 0xc9b7, 0x4260, { 0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c }
};
constexpr GUID iidWebMessageReceivedEventHandler {
    0x57213f19, 0x00e6, 0x49fa, { 0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2 }
};
constexpr GUID iidNavigationCompletedEventHandler {
    0xd33a35bf, 0x1c49, 0x4f98, { 0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c }
};
constexpr GUID iidWebResourceRequestedEventHandler {
    0xab00b74c, 0x15f1, 0x4646, { 0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71 }
};
constexpr GUID iidProcessFailedEventHandler {
    0x79e0aea4, 0x990b, 0x42d9, { 0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1 }
};
constexpr GUID iidAddScriptCompletedHandler {
    0xb99369f3, 0x9b11, 0x47b5, { 0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17 }
};
constexpr GUID iidExecuteScriptCompletedHandler {
    0x49511172, 0xcc67, 0x4bca, { 0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc }
};
constexpr GUID iidEnvironment { 0xb96d755e, 0x0319, 0x4e92, { 0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc } };
constexpr GUID iidController { 0x4d00c0d1, 0x9434, 0x4eb6, { 0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f } };
constexpr GUID iidCoreWebView2 { 0x76eceacb, 0x0462, 0x4d94, { 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e } };

//==============================================================================
// Slot positions from the published definitions: IUnknown takes 0 to 2, an interface's own methods
// follow in declaration order. A table entry out of place is a compile error, not a call into the
// wrong method at run time.

#define SORREL_WEBVIEW2_SLOT(Interface, method, slot)                                                                  \
    static_assert (offsetof (Interface::Vtbl, method) == (slot) * sizeof (void*),                                      \
                   #Interface "::" #method " is not in slot " #slot)

SORREL_WEBVIEW2_SLOT (ICoreWebView2Environment, QueryInterface, 0);
SORREL_WEBVIEW2_SLOT (ICoreWebView2Environment, Release, 2);
SORREL_WEBVIEW2_SLOT (ICoreWebView2Environment, CreateCoreWebView2Controller, 3);
SORREL_WEBVIEW2_SLOT (ICoreWebView2Environment, CreateWebResourceResponse, 4);
SORREL_WEBVIEW2_SLOT (ICoreWebView2Environment, remove_NewBrowserVersionAvailable, 7);

SORREL_WEBVIEW2_SLOT (ICoreWebView2Controller, get_IsVisible, 3);
SORREL_WEBVIEW2_SLOT (ICoreWebView2Controller, put_IsVisible, 4);
SORREL_WEBVIEW2_SLOT (ICoreWebView2Controller, get_Bounds, 5);
SORREL_WEBVIEW2_SLOT (ICoreWebView2Controller, put_Bounds, 6);
SORREL_WEBVIEW2_SLOT (ICoreWebView2Controller, MoveFocus, 12);
SORREL_WEBVIEW2_SLOT (ICoreWebView2Controller, put_ParentWindow, 22);
SORREL_WEBVIEW2_SLOT (ICoreWebView2Controller, NotifyParentWindowPositionChanged, 23);
SORREL_WEBVIEW2_SLOT (ICoreWebView2Controller, Close, 24);
SORREL_WEBVIEW2_SLOT (ICoreWebView2Controller, get_CoreWebView2, 25);

SORREL_WEBVIEW2_SLOT (ICoreWebView2, Navigate, 5);
SORREL_WEBVIEW2_SLOT (ICoreWebView2, add_NavigationCompleted, 15);
SORREL_WEBVIEW2_SLOT (ICoreWebView2, remove_NavigationCompleted, 16);
SORREL_WEBVIEW2_SLOT (ICoreWebView2, add_ProcessFailed, 25);
SORREL_WEBVIEW2_SLOT (ICoreWebView2, remove_ProcessFailed, 26);
SORREL_WEBVIEW2_SLOT (ICoreWebView2, AddScriptToExecuteOnDocumentCreated, 27);
SORREL_WEBVIEW2_SLOT (ICoreWebView2, ExecuteScript, 29);
SORREL_WEBVIEW2_SLOT (ICoreWebView2, add_WebMessageReceived, 34);
SORREL_WEBVIEW2_SLOT (ICoreWebView2, remove_WebMessageReceived, 35);
SORREL_WEBVIEW2_SLOT (ICoreWebView2, add_WebResourceRequested, 55);
SORREL_WEBVIEW2_SLOT (ICoreWebView2, remove_WebResourceRequested, 56);
SORREL_WEBVIEW2_SLOT (ICoreWebView2, AddWebResourceRequestedFilter, 57);
SORREL_WEBVIEW2_SLOT (ICoreWebView2, remove_WindowCloseRequested, 60);

SORREL_WEBVIEW2_SLOT (ICoreWebView2WebMessageReceivedEventArgs, TryGetWebMessageAsString, 5);
SORREL_WEBVIEW2_SLOT (ICoreWebView2NavigationCompletedEventArgs, get_IsSuccess, 3);
SORREL_WEBVIEW2_SLOT (ICoreWebView2NavigationCompletedEventArgs, get_WebErrorStatus, 4);
SORREL_WEBVIEW2_SLOT (ICoreWebView2ProcessFailedEventArgs, get_ProcessFailedKind, 3);
SORREL_WEBVIEW2_SLOT (ICoreWebView2WebResourceRequest, get_Uri, 3);
SORREL_WEBVIEW2_SLOT (ICoreWebView2WebResourceResponse, get_ReasonPhrase, 8);
SORREL_WEBVIEW2_SLOT (ICoreWebView2Deferral, Complete, 3);
SORREL_WEBVIEW2_SLOT (ICoreWebView2WebResourceRequestedEventArgs, get_Request, 3);
SORREL_WEBVIEW2_SLOT (ICoreWebView2WebResourceRequestedEventArgs, put_Response, 5);
SORREL_WEBVIEW2_SLOT (ICoreWebView2WebResourceRequestedEventArgs, GetDeferral, 6);
SORREL_WEBVIEW2_SLOT (ICoreWebView2WebMessageReceivedEventHandler, Invoke, 3);

#undef SORREL_WEBVIEW2_SLOT

} // namespace corvo::web::webview2
