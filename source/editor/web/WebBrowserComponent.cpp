/*
 * Implements the browser component that hosts a page in a PageView and bridges it to native code.
 * At construction it builds a document-start script defining window.__JUCE__, with the
 * initialisation data baked into it, and starts the view with that script. Page posts arrive in
 * handlePageMessage: invoke events run a named native function whose answer returns as a complete
 * event, and all other events go to the listeners registered in Options. Events for the page
 * become emitByBackend scripts, serialised by a compact JSON writer, and wait in queuedScripts
 * until the page has loaded. Navigation and view failure clear that queue.
 */
#include "editor/web/WebBrowserComponent.h"

#include "editor/web/PagePlatform.h"

#include <charconv>
#include <cmath>

namespace corvo::web
{

namespace
{
    // The event id the page's front-end library posts when it calls a native function;
    // handlePageMessage routes it to invokeNativeFunction instead of to the listeners.
    constexpr const char* invokeEventId = "__juce__invoke";
    // The event id of the answer to an invoke, sent with the promiseId the page gave so the page
    // can settle the matching promise.
    constexpr const char* completeEventId = "__juce__complete";

    // The page's window.__JUCE__, defined before any of its scripts run so that the front-end
    // library finds a working backend and never installs its own fallback. Listeners are kept per
    // event id and removed by the [eventId, listenerId] pair that adding returned. Messages go to
    // native code through the platform's post function (%POST_MESSAGE%) as JSON strings
    // {eventId, payload}; the native side calls emitByBackend with the payload as a JSON string.
    constexpr const char* backendScriptTemplate = R"js((function () {
  if (window.__JUCE__ !== undefined && window.__JUCE__.backend !== undefined) return;
  const listeners = new Map();
  let nextListenerId = 0;
  const post = %POST_MESSAGE%;
  window.__JUCE__ = {
    postMessage: post,
    initialisationData: %INITIALISATION_DATA%,
    backend: {
      addEventListener(eventId, fn) {
        if (!listeners.has(eventId)) listeners.set(eventId, new Map());
        const id = nextListenerId++;
        listeners.get(eventId).set(id, fn);
        return [eventId, id];
      },
      removeEventListener([eventId, id]) {
        if (listeners.has(eventId)) listeners.get(eventId).delete(id);
      },
      emitEvent(eventId, object) {
        post(JSON.stringify({ eventId: eventId, payload: object }));
      },
      emitByBackend(eventId, object) {
        if (!listeners.has(eventId)) return;
        const payload = JSON.parse(object);
        for (const fn of Array.from(listeners.get(eventId).values())) fn(payload);
      },
    },
  };
})();
)js";

    /** A number as JSON, in the fewest digits that read back to the same value: those of the float
        when the value is one (the spectra and meters are), otherwise of the double. The framework's
        own writer prints about seventeen digits per number, which made formatting the two 240-point
        spectra most of the editor's tick. Non-finite numbers are written as null, as the framework
        does. */
    void writeNumber (std::string& out, double value)
    {
        // NaN and infinities have no JSON form, so they become null.
        if (! std::isfinite (value))
        {
            out += "null";
            return;
        }
        // The shortest round-trip form of any double fits well within 32 characters.
        char text[32];
        // A float widened to double casts back unchanged, so its shorter float digits suffice. For
        // example, 0.1f as a double is 0.100000001490116…, casts back equal and is written "0.1".
        // The double 0.1 does not survive the cast, so its double digits are written, also "0.1".
        const auto asFloat = (float) value;
        const auto result = (double) asFloat == value ? std::to_chars (text, text + sizeof (text), asFloat)
                                                      : std::to_chars (text, text + sizeof (text), value);
        out.append (text, result.ptr);
    }

    /** `value` as compact JSON: the framework's format, but with numbers written by writeNumber. */
    void writeJson (std::string& out, const juce::var& value)
    {
        // Doubles are tested before ints, so only real doubles take the short-number path; ints
        // and int64s are written exactly by std::to_string.
        if (value.isDouble())
            writeNumber (out, (double) value);
        else if (value.isInt() || value.isInt64())
            out += std::to_string ((juce::int64) value);
        else if (value.isBool())
            out += (bool) value ? "true" : "false";
        else if (const auto* array = value.getArray())
        {
            out += '[';
            for (int i = 0; i < array->size(); ++i)
            {
                if (i > 0)
                    out += ',';
                writeJson (out, array->getReference (i));
            }
            out += ']';
        }
        else if (auto* object = value.getDynamicObject())
        {
            out += '{';
            bool first = true;
            for (const auto& property : object->getProperties())
            {
                if (! first)
                    out += ',';
                first = false;
                // Property names go through the framework's string writer, so quotes and control
                // characters in a name are escaped as JSON requires.
                out += juce::JSON::toString (juce::var (property.name.toString())).toStdString();
                out += ':';
                writeJson (out, property.value);
            }
            out += '}';
        }
        else
            out += juce::JSON::toString (value, true).toStdString();
    }

    juce::String toJson (const juce::var& value)
    {
        std::string out;
        writeJson (out, value);
        // The explicit length keeps the conversion to the bytes written, decoded as UTF-8.
        return juce::String::fromUTF8 (out.data(), (int) out.size());
    }
} // namespace

//==============================================================================
using Options = WebBrowserComponent::Options;

Options Options::withNativeIntegrationEnabled (bool enabled) const
{
    auto copy = *this;
    copy.nativeIntegrationEnabled = enabled;
    return copy;
}

Options Options::withResourceProvider (ResourceProvider provider) const
{
    auto copy = *this;
    copy.resourceProvider = std::move (provider);
    return copy;
}

Options Options::withNativeFunction (const juce::Identifier& name, NativeFunction function) const
{
    // The function's name is also listed in the page's __juce__functions data, so the page learns
    // which native functions it may call.
    auto copy = withInitialisationData ("__juce__functions", name.toString());
    copy.nativeFunctions.emplace_back (name, std::move (function));
    return copy;
}

Options Options::withEventListener (const juce::Identifier& eventId, EventListener listener) const&
{
    // The lvalue overload makes one copy and then extends it through the rvalue overload, which
    // appends in place.
    return Options (*this).withEventListener (eventId, std::move (listener));
}

Options Options::withEventListener (const juce::Identifier& eventId, EventListener listener) &&
{
    eventListeners.emplace_back (eventId, std::move (listener));
    // Moving *this out hands the grown lists to the caller without copying them.
    return std::move (*this);
}

Options Options::withInitialisationData (const juce::String& name, const juce::var& value) const&
{
    return Options (*this).withInitialisationData (name, value);
}

Options Options::withInitialisationData (const juce::String& name, const juce::var& value) &&
{
    initialisationData.emplace_back (name, value);
    return std::move (*this);
}

Options Options::withWebViewLifetimeListener (WebViewLifetimeListener* listener) const&
{
    return Options (*this).withWebViewLifetimeListener (listener);
}

Options Options::withWebViewLifetimeListener (WebViewLifetimeListener* listener) &&
{
    lifetimeListeners.push_back (listener);
    return std::move (*this);
}

Options Options::withUserDataFolder (const juce::File& folder) const
{
    auto copy = *this;
    copy.userDataFolder = folder;
    return copy;
}

Options Options::withViewFactory (ViewFactory factory) const
{
    auto copy = *this;
    copy.viewFactory = std::move (factory);
    return copy;
}

//==============================================================================
WebBrowserComponent::WebBrowserComponent (const Options& optionsToUse) : options (optionsToUse)
{
    // Opaque because paint fills the whole bounds with the background colour.
    setOpaque (true);
    view = options.viewFactory ? options.viewFactory() : createDefaultPageView();
    addAndMakeVisible (*view);

    // Lifetime listeners hear of the browser before the view starts, so they can attach before any
    // page event arrives.
    for (auto* listener : options.lifetimeListeners)
        listener->webViewConstructed (this);

    // The user script is built here, once, so the initialisation data and integration switch in
    // the options are fixed from this point.
    view->start (*this, { getUserScript(), options.userDataFolder });
}

WebBrowserComponent::~WebBrowserComponent()
{
    // Listeners are told while the view still exists, before it is destroyed.
    for (auto* listener : options.lifetimeListeners)
        listener->webViewDestructed (this);

    view = nullptr;
}

juce::String WebBrowserComponent::getResourceProviderRoot()
{
    return page_platform::resourceProviderRoot();
}

void WebBrowserComponent::goToURL (const juce::String& url)
{
    // A new generation makes pending native-function answers for the old page drop out. Clearing
    // pageLoaded makes events wait for the new page instead of reaching the old one.
    ++pageGeneration;
    pageLoaded = false;
    queuedScripts.clear();
    if (view != nullptr)
        view->goToURL (url);
}

juce::var WebBrowserComponent::getInitialisationData() const
{
    auto* object = new juce::DynamicObject();
    juce::var data (object);

    // Every standard array exists even when empty, so the page can read these keys without
    // checking for them.
    for (const auto* name : { "__juce__platform", "__juce__functions", "__juce__registeredGlobalEventIds",
                              "__juce__sliders", "__juce__toggles", "__juce__comboBoxes" })
        object->setProperty (name, juce::Array<juce::var>());

    object->getProperty ("__juce__platform").getArray()->add (page_platform::name());

    // Only event ids outside the reserved __juce__ prefix are listed as global events the page may
    // emit.
    for (const auto& [eventId, listener] : options.eventListeners)
        if (! eventId.toString().startsWith ("__juce__"))
            object->getProperty ("__juce__registeredGlobalEventIds").getArray()->add (eventId.toString());

    // Entries with the same name accumulate in order: adding ("x", 1) and then ("x", 2) gives x:
    // [1, 2].
    for (const auto& [name, value] : options.initialisationData)
    {
        if (! object->hasProperty (name))
            object->setProperty (name, juce::Array<juce::var>());
        object->getProperty (name).getArray()->add (value);
    }
    return data;
}

juce::String WebBrowserComponent::getUserScript() const
{
    // Without native integration the page gets no script and so no window.__JUCE__ from this
    // component.
    if (! options.nativeIntegrationEnabled)
        return {};
    return juce::String (backendScriptTemplate)
        .replace ("%POST_MESSAGE%", page_platform::postMessageFunction())
        .replace ("%INITIALISATION_DATA%", juce::JSON::toString (getInitialisationData(), true));
}

void WebBrowserComponent::emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& object)
{
    if (isBrowserVisible())
        sendToPage (eventId.toString(), object);
}

void WebBrowserComponent::sendToPage (const juce::String& eventId, const juce::var& object)
{
    if (view == nullptr || failureReason.isNotEmpty())
        return;

    // The payload is encoded twice: toJson makes JSON text, and JSON::toString makes that text a
    // JS string literal that emitByBackend then JSON.parses. For example, event "x" with {a:1}
    // becomes emitByBackend("x", "{\"a\":1}").
    const auto script = "window.__JUCE__.backend.emitByBackend(" + juce::JSON::toString (eventId) + ", " +
                        juce::JSON::toString (toJson (object)) + ");";
    // Before the page has loaded, the script is kept and run by handlePageLoaded in the order it
    // was sent.
    if (pageLoaded)
        view->evaluateJavascript (script);
    else
        queuedScripts.add (script);
}

void WebBrowserComponent::resized()
{
    if (view != nullptr)
        view->setBounds (getLocalBounds());
}

void WebBrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1d21));
    // The failure text is drawn over the background, wrapped to at most six lines inside a
    // 24-pixel margin.
    if (failureReason.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont (16.0f);
        g.drawFittedText ("The editor view could not start: " + failureReason, getLocalBounds().reduced (24),
                          juce::Justification::centred, 6);
    }
}

//==============================================================================
void WebBrowserComponent::handlePageMessage (const juce::String& message)
{
    // With integration disabled, page posts are ignored, and they also do not mark the page as
    // loaded.
    if (! options.nativeIntegrationEnabled)
        return;

    // The page listens once its scripts have run, and the first thing the front-end library does
    // then is post; load-finished can come before that, while module scripts are still loading.
    if (! pageLoaded)
        handlePageLoaded();

    // Text that is not JSON parses to void, yields an empty eventId and is dropped.
    const auto parsed = juce::JSON::parse (message);
    const auto eventId = parsed.getProperty ("eventId", {}).toString();
    if (eventId.isEmpty())
        return;

    const auto payload = parsed.getProperty ("payload", {});
    if (eventId == invokeEventId)
    {
        invokeNativeFunction (payload);
        return;
    }

    // Every listener registered under the id is called, in the order the options added them.
    for (const auto& [id, listener] : options.eventListeners)
        if (id.toString() == eventId)
            listener (payload);
}

void WebBrowserComponent::invokeNativeFunction (const juce::var& payload)
{
    // A missing params array is passed as an empty array. A name matching no native function gets
    // no answer at all.
    const auto name = payload.getProperty ("name", {}).toString();
    const auto resultId = payload.getProperty ("resultId", {});
    const auto* params = payload.getProperty ("params", {}).getArray();

    for (const auto& [id, function] : options.nativeFunctions)
    {
        if (id.toString() != name)
            continue;

        // The answer goes to the page that asked, and only if the browser and that page still exist.
        juce::WeakReference<WebBrowserComponent> weakThis (this);
        const auto generation = pageGeneration;
        function (params != nullptr ? *params : juce::Array<juce::var>(),
                  [weakThis, generation, resultId] (juce::var result)
                  {
                      auto* browser = weakThis.get();
                      // A navigation since the call changes the generation, so the answer is
                      // dropped rather than delivered to a different page.
                      if (browser == nullptr || browser->pageGeneration != generation)
                          return;
                      auto* answer = new juce::DynamicObject();
                      answer->setProperty ("promiseId", resultId);
                      answer->setProperty ("result", result);
                      browser->sendToPage (completeEventId, juce::var (answer));
                  });
        // Only the first function registered under a name runs.
        return;
    }
}

void WebBrowserComponent::handlePageLoaded()
{
    // Called both by the view and on the page's first post, so only the first call flushes the
    // queue.
    if (pageLoaded)
        return;
    pageLoaded = true;
    // The queue is emptied before the scripts run, so anything sent while they run, with
    // pageLoaded already true, goes straight to the view.
    const auto scripts = std::exchange (queuedScripts, {});
    for (const auto& script : scripts)
        view->evaluateJavascript (script);
}

void WebBrowserComponent::handleResourceRequest (
    const juce::String& path, std::function<void (std::optional<std::vector<std::byte>>, const juce::String&)> reply)
{
    if (options.resourceProvider)
        if (auto resource = options.resourceProvider (path))
        {
            reply (std::move (resource->data), resource->mimeType);
            return;
        }
    // With no provider, or when the provider finds nothing, the view gets an empty answer with no
    // MIME type.
    reply (std::nullopt, {});
}

void WebBrowserComponent::handleViewFailed (const juce::String& reason)
{
    // An empty reason is replaced, so the failure message always has text and failureReason stays
    // non-empty, which stops sendToPage.
    failureReason = reason.isNotEmpty() ? reason : juce::String ("unknown reason");
    pageLoaded = false;
    queuedScripts.clear();
    // Hiding the view uncovers the component's own paint, which shows the failure text.
    if (view != nullptr)
        view->setVisible (false);
    repaint();
}

} // namespace corvo::web
