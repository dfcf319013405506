#pragma once

// What the Windows page-view tests share: the fake WebView2 runtime's test functions and a message
// pump that waits for a condition.

#include "FakeWebView2Runtime.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace
{
// An upper bound only: each wait ends as soon as its condition holds (a loaded machine may be slow).
constexpr int waitTimeoutMs = 30000;

/** The fake runtime's test functions, from the same loaded module the view loads. */
struct FakeRuntime
{
    /** Loads the fake runtime from `library` (the module the view will load too). */
    explicit FakeRuntime (const juce::File& library)
    {
        module = LoadLibraryW (library.getFullPathName().toWideCharPointer());
        if (module == nullptr)
            return;
        reset = function<fakewebview2::ResetFunction> ("FakeWebView2_Reset");
        state = function<fakewebview2::StateFunction> ("FakeWebView2_State");
        postMessage = function<fakewebview2::PostMessageFunction> ("FakeWebView2_PostMessage");
        completeNavigation = function<fakewebview2::CompleteNavigationFunction> ("FakeWebView2_CompleteNavigation");
        failProcess = function<fakewebview2::FailProcessFunction> ("FakeWebView2_FailProcess");
        requestResource = function<fakewebview2::RequestResourceFunction> ("FakeWebView2_RequestResource");
    }

    bool isLoaded() const
    {
        return module != nullptr && reset != nullptr && state != nullptr && postMessage != nullptr &&
               completeNavigation != nullptr && failProcess != nullptr && requestResource != nullptr;
    }

    template <typename Function>
    Function function (const char* name)
    {
        return reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (module, name)));
    }

    HMODULE module = nullptr;
    fakewebview2::ResetFunction reset = nullptr;
    fakewebview2::StateFunction state = nullptr;
    fakewebview2::PostMessageFunction postMessage = nullptr;
    fakewebview2::CompleteNavigationFunction completeNavigation = nullptr;
    fakewebview2::FailProcessFunction failProcess = nullptr;
    fakewebview2::RequestResourceFunction requestResource = nullptr;
};

/** Runs the thread's Win32 messages (the framework's and the runtime's callbacks) until `done` or
    the timeout; whether `done` came true. */
bool pumpUntil (const std::function<bool()>& done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + waitTimeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        Sleep (5);
    }
    return true;
}
} // namespace
