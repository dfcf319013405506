#pragma once

#include "editor/web/WebBrowserComponent.h"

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
};

/** Looks for a WebView2 runtime: a WebView2Loader.dll in `moduleFolder`, else the installed Evergreen
    runtime by the registry keys Microsoft documents for it (the "pv" value under EdgeUpdate\Clients
    with the runtime's client id, per machine and per user; absent, empty or "0.0.0.0" means not
    installed).

    Threading: any thread.
*/
std::optional<WebView2Runtime> findWebView2Runtime (const juce::File& moduleFolder);

/** Shows the page through WebView2 on Windows, in the host process (the runtime runs the browser in
    processes of its own).

    This version looks for the runtime and reports it cannot start: without one, "no WebView2 runtime
    is installed"; with one, that this build does not drive it yet. The browser then shows
    "The editor view could not start: <reason>" and audio is untouched.

    Threading: message thread only.
*/
class WebView2PageView : public PageView
{
public:
    WebView2PageView();
    ~WebView2PageView() override;

    void start (Host& host, const StartInfo& info) override;
    void goToURL (const juce::String& url) override;
    void evaluateJavascript (const juce::String& script) override;

    /** The folder of the module that holds this code (the plug-in's DLL inside its bundle). */
    static juce::File moduleFolder();

private:
    void fail (const juce::String& reason);

    Host* host = nullptr;
    bool failed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebView2PageView)
};

} // namespace corvo::web
