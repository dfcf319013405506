#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace corvo::web
{

/** Where a WebView2 runtime was found. */
struct WebView2Runtime
{
    /** Where it was found: "per-machine", "per-user" (the Evergreen runtime's registry keys) or "loader"
        (a WebView2Loader.dll beside the module). */
    juce::String source;
    /** The runtime's version as its registry key gives it (empty for a loader beside the module). */
    juce::String version;
    /** The loader library beside the module, when that is what was found. */
    juce::File loader;
    /** The installed runtime's folder (holding EBWebView\x64\EmbeddedBrowserWebView.dll), as its
        installer recorded it; empty for a loader beside the module or when none was recorded. */
    juce::File runtimeFolder;
};

/** Looks for a WebView2 runtime: a WebView2Loader.dll in `moduleFolder`, else the installed Evergreen
    runtime by the registry keys Microsoft documents for it (the "pv" value under EdgeUpdate\Clients
    with the runtime's client id, per machine and per user; absent, empty or "0.0.0.0" means not
    installed). For an installed runtime, its folder is the "EBWebView" value the installer leaves
    under EdgeUpdate\ClientState with the same id.

    Threading: any thread.
*/
std::optional<WebView2Runtime> findWebView2Runtime (const juce::File& moduleFolder);

/** A runtime's library, loaded, with its environment-creating entry point.

    The library stays loaded for the rest of the process: objects the runtime made may outlive any
    one view, and unloading it under them would crash the host.

    Threading: message thread only.
*/
class WebView2Library
{
public:
    /** Loads the library `runtime` names and finds its entry point; nullopt and `error` set when that
        fails. */
    static std::optional<WebView2Library> load (const WebView2Runtime& runtime, juce::String& error);

    /** Starts creating an environment with website data in `userDataFolder`; `handler` (an
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler) hears the result later, on this
        thread. Returns the entry point's HRESULT: a failure means the handler will not be called. */
    long createEnvironment (const juce::File& userDataFolder, void* handler) const;

private:
    WebView2Library() = default;

    void* withOptions = nullptr; // WebView2Loader.dll's CreateCoreWebView2EnvironmentWithOptions
    void* internal = nullptr; // an installed runtime's CreateWebViewEnvironmentWithOptionsInternal
};

} // namespace corvo::web
