#pragma once

#include "editor/web/HelperConnection.h"
#include "editor/web/WebBrowserComponent.h"

namespace corvo::web
{

/** Shows the page in the WebKitGTK helper process "sorrel-webview": the helper holds the web view in
    a GtkPlug, and this component embeds that window through the framework's XEmbed support. GTK
    never runs inside the host process.

    The helper is looked up next to the binary that holds this code (the plug-in's shared object
    inside its bundle, or the standalone or test executable). If it cannot start, crashes, hangs or
    does not present its window within a few seconds, the browser is told and shows the reason;
    the host and its audio are untouched.

    Threading: message thread only.
*/
class WebKitHelperView : public PageView, private HelperConnection::Listener, private juce::Timer
{
public:
    /** File name of the helper executable. */
    static constexpr const char* helperName = "sorrel-webview";
    /** How long the helper may take to present its window. */
    static constexpr int startTimeoutMs = 10000;

    WebKitHelperView();
    ~WebKitHelperView() override;

    /** Where the helper is expected: beside the module that holds this code. */
    static juce::File findHelperExecutable();

    void start (Host& host, const StartInfo& info) override;
    void goToURL (const juce::String& url) override;
    void evaluateJavascript (const juce::String& script) override;

    /** The helper's process id (0 when none runs), for tests that must kill it. */
    int getHelperProcessId() const noexcept;

    void resized() override;

private:
    void helperMessage (const juce::var& message) override;
    void helperGone (const juce::String& reason) override;
    void timerCallback() override;
    void fail (const juce::String& reason);
    void send (const juce::String& type, std::initializer_list<std::pair<const char*, juce::var>> fields);

    Host* host = nullptr;
    std::unique_ptr<HelperConnection> connection;
    std::unique_ptr<juce::XEmbedComponent> embedded;
    bool failed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebKitHelperView)
};

} // namespace corvo::web
