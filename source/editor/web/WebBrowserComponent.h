#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace corvo::web
{

class WebBrowserComponent;

/** Told when a browser built from options that carry it is made and destroyed, so that objects
    (the relays) can send their own events to the page. */
class WebViewLifetimeListener
{
public:
    virtual ~WebViewLifetimeListener() = default;
    virtual void webViewConstructed (WebBrowserComponent*) = 0;
    virtual void webViewDestructed (WebBrowserComponent*) = 0;
};

/** The surface that actually shows the page: the WebKit helper process in the product, a recorder in
    tests. It is a child component of the browser and covers it.

    Threading: message thread only.
*/
class PageView : public juce::Component
{
public:
    /** What the view reports back to its browser. */
    struct Host
    {
        virtual ~Host() = default;
        /** A string the page passed to window.__JUCE__.postMessage. */
        virtual void handlePageMessage (const juce::String& message) = 0;
        /** The page at the current address has loaded and listens for events. The browser also
            assumes this on the page's first message. */
        virtual void handlePageLoaded() = 0;
        /** The view asks for a resource under the resource-provider root; `reply` may be called
            later, once. */
        virtual void handleResourceRequest (
            const juce::String& path,
            std::function<void (std::optional<std::vector<std::byte>>, const juce::String& mimeType)> reply) = 0;
        /** The view is gone for good (its process died, hung or never started). */
        virtual void handleViewFailed (const juce::String& reason) = 0;
    };

    /** Everything a view needs to start: the script that defines the page's backend object before
        any page script runs, and where the browser keeps its website data. */
    struct StartInfo
    {
        juce::String userScript;
        juce::File userDataFolder;
    };

    /** Starts showing pages; called once, right after construction. */
    virtual void start (Host& host, const StartInfo& info) = 0;
    virtual void goToURL (const juce::String& url) = 0;
    virtual void evaluateJavascript (const juce::String& script) = 0;

    /** Whether the page can be seen now: the view must be showing on screen. */
    virtual bool isPageVisible() const { return isShowing(); }
};

/** Our own browser component with the names of the framework's later web integration: options
    with native functions, event listeners and a resource provider; events to the page; the page's
    calls of native functions answered by the id the page gave.

    Events for the page wait in a queue until the page has loaded, and a page reload drops both the
    queue and the answers still owed to the old page.

    Threading: message thread only.
*/
class WebBrowserComponent : public juce::Component, private PageView::Host
{
public:
    /** A file served to the page. */
    struct Resource
    {
        std::vector<std::byte> data;
        juce::String mimeType;
    };

    using NativeFunctionCompletion = std::function<void (juce::var)>;
    using NativeFunction = std::function<void (const juce::Array<juce::var>&, NativeFunctionCompletion)>;
    using EventListener = std::function<void (juce::var)>;
    using ResourceProvider = std::function<std::optional<Resource> (const juce::String&)>;
    using ViewFactory = std::function<std::unique_ptr<PageView>()>;

    /** How a browser is built. Each with... call returns a modified copy. The calls a relay makes
        (listener, initialisation data, lifetime listener) also take an expiring Options, which they
        extend in place: an editor adds over five hundred relays, and copying the growing lists at
        every step made building the options take tens of milliseconds. */
    class Options
    {
    public:
        Options withNativeIntegrationEnabled (bool enabled = true) const;
        Options withResourceProvider (ResourceProvider provider) const;
        Options withNativeFunction (const juce::Identifier& name, NativeFunction function) const;
        Options withEventListener (const juce::Identifier& eventId, EventListener listener) const&;
        Options withEventListener (const juce::Identifier& eventId, EventListener listener) &&;
        /** Appends `value` to the array of that name in the page's window.__JUCE__.initialisationData. */
        Options withInitialisationData (const juce::String& name, const juce::var& value) const&;
        Options withInitialisationData (const juce::String& name, const juce::var& value) &&;
        Options withWebViewLifetimeListener (WebViewLifetimeListener* listener) const&;
        Options withWebViewLifetimeListener (WebViewLifetimeListener* listener) &&;
        /** Where the browser runtime keeps its website data. */
        Options withUserDataFolder (const juce::File& folder) const;
        /** The surface that shows the page (default: the WebKit helper view). */
        Options withViewFactory (ViewFactory factory) const;

        /** Lets an object (a relay) add what it needs. */
        template <typename Builder>
        Options withOptionsFrom (Builder& builder) const&
        {
            return builder.buildOptions (*this);
        }

        template <typename Builder>
        Options withOptionsFrom (Builder& builder) &&
        {
            return builder.buildOptions (std::move (*this));
        }

        bool nativeIntegrationEnabled = false;
        ResourceProvider resourceProvider;
        std::vector<std::pair<juce::Identifier, NativeFunction>> nativeFunctions;
        std::vector<std::pair<juce::Identifier, EventListener>> eventListeners;
        std::vector<std::pair<juce::String, juce::var>> initialisationData;
        std::vector<WebViewLifetimeListener*> lifetimeListeners;
        juce::File userDataFolder;
        ViewFactory viewFactory;
    };

    explicit WebBrowserComponent (const Options& options);
    ~WebBrowserComponent() override;

    /** The address whose paths the resource provider serves. */
    static juce::String getResourceProviderRoot();

    void goToURL (const juce::String& url);

    /** Sends an event to the page's window.__JUCE__.backend listeners, if the browser is showing;
        before the page has loaded the event waits in the queue. */
    void emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& object);

    /** The script that defines window.__JUCE__ at document start, with the initialisation data. */
    juce::String getUserScript() const;

    /** The initialisation data as the page sees it (an object of arrays). */
    juce::var getInitialisationData() const;

    /** True once the page at the current address has loaded. */
    bool isPageLoaded() const noexcept { return pageLoaded; }

    /** The reason given when the view failed, empty while it works. */
    const juce::String& getFailureReason() const noexcept { return failureReason; }

    PageView* getView() const noexcept { return view.get(); }

    void resized() override;
    void paint (juce::Graphics&) override;

    /** Feeds a message as if the page had posted it (the view calls this; tests too). */
    void handlePageMessage (const juce::String& message) override;
    void handlePageLoaded() override;
    void handleResourceRequest (
        const juce::String& path,
        std::function<void (std::optional<std::vector<std::byte>>, const juce::String&)> reply) override;
    void handleViewFailed (const juce::String& reason) override;

    /** Whether events reach the page now (the view is showing). */
    bool isShowingPage() const { return view != nullptr && view->isPageVisible(); }

private:
    bool isBrowserVisible() const { return isShowingPage(); }

    void invokeNativeFunction (const juce::var& payload);
    void sendToPage (const juce::String& eventId, const juce::var& object);

    Options options;
    std::unique_ptr<PageView> view;
    bool pageLoaded = false;
    juce::StringArray queuedScripts;
    juce::String failureReason;
    /** Bumped on every navigation, so that answers owed to an old page are dropped. */
    int pageGeneration = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebBrowserComponent)
    JUCE_DECLARE_NON_COPYABLE (WebBrowserComponent)
};

/** The view used when the options name none: the WebKit helper process on Linux
    (WebKitHelperView.cpp), WebView2 on Windows (WebView2PageView.cpp). */
std::unique_ptr<PageView> createDefaultPageView();

} // namespace corvo::web
