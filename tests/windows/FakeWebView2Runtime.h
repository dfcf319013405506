#pragma once

// The tests' own WebView2 runtime (FakeWebView2Runtime.cpp), built as a WebView2Loader.dll that the
// page view loads through its ordinary loader. It serves the interfaces the view calls, records
// what it is asked, and lets a test play the page's part: post a message, finish a navigation, ask
// for a resource, end the browser process. Callbacks the real runtime makes later (environment and
// view created, scripts added and run) come from a thread timer, so the test's message pump
// delivers them, as the runtime's would.
//
// Threading: the test's message thread only, like the runtime it stands in for.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace fakewebview2
{

/** One resource request the test made and what the view answered. */
struct Response
{
    bool answered = false;
    int status = 0;
    std::wstring reasonPhrase;
    std::wstring headers;
    std::string content;
    bool deferralCompleted = false;
};

/** What the runtime was asked, read by the tests (written by the runtime only). */
struct State
{
    int environmentsCreated = 0;
    /** The entry point the environment was asked through: "loader" (WebView2Loader.dll's) or
        "installed" (an installed runtime's EmbeddedBrowserWebView.dll's, with runtime kind 0). */
    std::string entryPoint;
    int controllersCreated = 0;
    std::wstring userDataFolder;
    /** The window the view is a child of: the one it was created in, then any it was moved to. */
    HWND parentWindow = nullptr;
    /** Times the view was moved to another window, and told its window moved on the screen. */
    int parentChanges = 0;
    int parentMoves = 0;
    std::vector<std::wstring> navigations;
    std::vector<std::wstring> documentScripts;
    std::vector<std::wstring> executedScripts;
    std::vector<std::wstring> resourceFilters;
    std::vector<RECT> bounds;
    std::vector<BOOL> visibility;
    int focusMoves = 0;
    int controllersClosed = 0;
    int handlersAdded = 0;
    int handlersRemoved = 0;

    /** Runtime objects with references outstanding. */
    int liveObjects = 0;
    /** Release calls on a runtime object whose count was already zero. */
    int overReleases = 0;
    /** The view's handlers that were still referenced after the runtime let go of its last
        reference (Release returned more than zero): references the view leaked. */
    int handlersLeaked = 0;
    /** Callbacks scheduled and not yet made. */
    int pendingTasks = 0;

    std::vector<Response> responses;
};

/** The results the runtime gives: the entry point's own, the environment's and the view's creation. */
struct Configuration
{
    HRESULT entryPoint = S_OK;
    HRESULT environment = S_OK;
    HRESULT controller = S_OK;
};

// The exports a test finds with GetProcAddress.
using ResetFunction = void (*) (const Configuration&);
using StateFunction = const State& (*) ();
using PostMessageFunction = void (*) (const wchar_t* message);
using CompleteNavigationFunction = void (*) (BOOL success);
using FailProcessFunction = void (*) (int kind);
/** Returns the index of the request in State::responses. */
using RequestResourceFunction = int (*) (const wchar_t* uri);

} // namespace fakewebview2
