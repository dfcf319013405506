#pragma once

#include "editor/web/WebBrowserComponent.h"
#include "editor/web/WebView2Loader.h"

#include <memory>

namespace corvo::web
{

/** Shows the page through WebView2 on Windows, in the host process (the runtime runs the browser in
    processes of its own), as the WebKit helper does on Linux: the page's backend object injected at
    document creation over window.chrome.webview, messages both ways, the resource provider serving
    https://juce.backend/, and the view following this component's bounds, visibility and focus.

    It needs the host's window thread to be in a single-threaded COM apartment (it joins one, or
    makes one if the thread has none) and a runtime that findWebView2Runtime finds. Whatever fails on
    the way (no runtime, the apartment, the environment or the view not created, the browser's process
    ending later) is reported to the browser once, which then shows "The editor view could not start:
    <reason>"; audio is never involved. The view is a child window of this component's peer: it
    follows the component's place in that window, and its visibility, including its ancestors'; it
    moves with the component to another window, and tells the runtime when the window moves on the
    screen.

    Threading: message thread only.
*/
class WebView2PageView : public PageView
{
public:
    /** A view that looks for the runtime beside `runtimeSearchFolder` first (the plug-in's own
        folder in the product; the tests' fake runtime in the tests). */
    explicit WebView2PageView (const juce::File& runtimeSearchFolder = moduleFolder());
    ~WebView2PageView() override;

    void start (Host& host, const StartInfo& info) override;
    void goToURL (const juce::String& url) override;
    void evaluateJavascript (const juce::String& script) override;

    void focusGained (FocusChangeType) override;

    /** The folder of the module that holds this code (the plug-in's DLL inside its bundle). */
    static juce::File moduleFolder();

    /** Why this thread cannot hold a view, or empty when it can: WebView2 requires a single-threaded
        COM apartment, and a thread its host made multithreaded cannot be changed. Joins (or creates)
        the apartment; each call that returns empty must be balanced by CoUninitialize. */
    static juce::String enterSingleThreadedApartment();

private:
    struct Browser;
    class Watcher;

    void failLater (const juce::String& reason);
    void fail (const juce::String& reason);
    void createControllerWhenPossible();
    void updateBounds();
    void followWindow();
    void updateVisibility();

    juce::File runtimeSearchFolder;
    Host* host = nullptr;
    StartInfo startInfo;
    bool failed = false;
    bool apartmentEntered = false;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<Watcher> watcher;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebView2PageView)
};

} // namespace corvo::web
