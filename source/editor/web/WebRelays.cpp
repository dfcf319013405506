/*
 * Relays hand control events between the page's state objects and C++ listeners. Each relay adds
 * three things to the browser options: an event listener under its identifier, its name in the
 * page's list of relays of its kind, and itself as a lifetime listener that records the browser
 * pointer. Events from the page are sorted by their "eventType" and passed to the listeners.
 * Setters store the value and send a "valueChanged" event, which is dropped while no browser
 * exists.
 */
#include "editor/web/WebRelays.h"

namespace corvo::web
{

namespace
{
    // The event types of the front-end library's state objects.
    constexpr const char* valueChangedType = "valueChanged";
    // Sent when the page wants everything again; each listener answers by sending its properties
    // and value once more.
    constexpr const char* initialUpdateType = "requestInitialUpdate";
    constexpr const char* dragStartedType = "sliderDragStarted";
    constexpr const char* dragEndedType = "sliderDragEnded";

    // An event without "eventType" yields an empty string, which matches no known type, so the
    // event is ignored.
    juce::String eventType (const juce::var& event)
    {
        return event.getProperty ("eventType", {}).toString();
    }
} // namespace

// The identifier is the prefix with the name appended, for example "__juce__slider" + "gain" gives
// "__juce__slidergain".
WebRelayBase::WebRelayBase (juce::StringRef nameIn, juce::StringRef identifierPrefix, juce::StringRef listName)
    : name (nameIn), identifier (juce::String (identifierPrefix) + name), initialisationListName (listName)
{
}

WebBrowserComponent::Options WebRelayBase::buildOptions (WebBrowserComponent::Options initial)
{
    // The event listener captures `this`, so the relay must outlive any browser built from these
    // options.
    return std::move (initial)
        .withEventListener (identifier, [this] (juce::var event) { handleEvent (event); })
        .withInitialisationData (initialisationListName, name)
        .withWebViewLifetimeListener (this);
}

void WebRelayBase::emitEvent (const juce::var& object)
{
    // Nothing is queued: events sent before webViewConstructed or after webViewDestructed are
    // lost.
    if (browserComponent != nullptr)
        browserComponent->emitEventIfBrowserIsVisible (identifier, object);
}

void WebRelayBase::emitValue (const juce::var& value)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("eventType", valueChangedType);
    object->setProperty ("value", value);
    emitEvent (juce::var (object));
}

//==============================================================================
WebSliderRelay::WebSliderRelay (juce::StringRef nameIn) : WebRelayBase (nameIn, "__juce__slider", "__juce__sliders") {}

void WebSliderRelay::setValue (float newValue)
{
    // The value is stored before it is sent, so getValue matches what the page was last told.
    value = newValue;
    emitValue (value);
}

void WebSliderRelay::handleEvent (const juce::var& event)
{
    const auto type = eventType (event);
    if (type == valueChangedType)
    {
        // If "value" is missing, the previous value is kept, but listeners are still notified.
        value = (float) event.getProperty ("value", value);
        listeners.call ([this] (Listener& l) { l.sliderValueChanged (this); });
    }
    else if (type == dragStartedType)
        listeners.call ([this] (Listener& l) { l.sliderDragStarted (this); });
    else if (type == dragEndedType)
        listeners.call ([this] (Listener& l) { l.sliderDragEnded (this); });
    else if (type == initialUpdateType)
        listeners.call ([this] (Listener& l) { l.initialUpdateRequested (this); });
}

//==============================================================================
WebToggleButtonRelay::WebToggleButtonRelay (juce::StringRef nameIn)
    : WebRelayBase (nameIn, "__juce__toggle", "__juce__toggles")
{
}

void WebToggleButtonRelay::setToggleState (bool newState)
{
    state = newState;
    emitValue (state);
}

void WebToggleButtonRelay::handleEvent (const juce::var& event)
{
    const auto type = eventType (event);
    if (type == valueChangedType)
    {
        // As with the slider, a missing "value" keeps the old state and still notifies the
        // listeners.
        state = (bool) event.getProperty ("value", state);
        listeners.call ([this] (Listener& l) { l.toggleStateChanged (state); });
    }
    else if (type == initialUpdateType)
        listeners.call ([] (Listener& l) { l.initialUpdateRequested(); });
}

//==============================================================================
WebComboBoxRelay::WebComboBoxRelay (juce::StringRef nameIn)
    : WebRelayBase (nameIn, "__juce__comboBox", "__juce__comboBoxes")
{
}

void WebComboBoxRelay::setValue (float newValue)
{
    value = newValue;
    emitValue (value);
}

void WebComboBoxRelay::handleEvent (const juce::var& event)
{
    const auto type = eventType (event);
    if (type == valueChangedType)
    {
        // The value is stored as the page sent it, with no clamping; the combo-box attachment
        // clamps it to 0..1.
        value = (float) event.getProperty ("value", value);
        listeners.call ([this] (Listener& l) { l.valueChanged (value); });
    }
    else if (type == initialUpdateType)
        listeners.call ([] (Listener& l) { l.initialUpdateRequested(); });
}

} // namespace corvo::web
