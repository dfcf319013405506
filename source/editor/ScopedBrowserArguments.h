#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace corvo
{

/** Extends the environment variable that carries extra browser-runtime arguments while a browser
    view is made, and puts it back afterwards; a process-wide mutex held for the whole scope
    serialises this between the editors of several plug-in instances.

    The arguments turn the proxy off and resolve the resource root's host name to the loopback
    address. The WebView2 runtime reads the variable when a browser environment is created (Windows);
    the WebKit helper does not, and it is kept on Linux so that the observable behaviour stays the same
    on every platform (the variable holds its previous value, or is absent, after the scope). The
    environment calls are per platform: ScopedBrowserArgumentsPosix.cpp, ScopedBrowserArgumentsWin32.cpp.

    Threading: any thread; blocks while another instance is inside its scope.
*/
class ScopedBrowserArguments
{
public:
    static constexpr const char* variableName = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";

    ScopedBrowserArguments();
    ~ScopedBrowserArguments();

    /** The value the variable holds inside the scope. */
    static juce::String extendedValue (const juce::String& previous);

private:
    /** Held for the whole scope by every instance in the process. */
    static std::mutex& environmentMutex();

    std::unique_lock<std::mutex> lock;
    juce::String previousValue;
    bool hadValue = false;
    bool setSucceeded = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedBrowserArguments)
};

} // namespace corvo
