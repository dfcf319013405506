#pragma once

#include "editor/web/WebBrowserComponent.h"

namespace corvo::web
{

/** What the three relay kinds share: a name, the page-side event id built from it ("__juce__slider"
    + name and so on, as the front-end library's state objects expect), the options that register
    it, and events to the page while a browser exists.

    Threading: message thread only.
*/
class WebRelayBase : public WebViewLifetimeListener
{
public:
    WebRelayBase (juce::StringRef name, juce::StringRef identifierPrefix, juce::StringRef initialisationListName);

    const juce::String& getName() const noexcept { return name; }
    const juce::Identifier& getIdentifier() const noexcept { return identifier; }

    /** Registers the relay: its event listener, its name in the page's list of its kind, and the
        browser's lifetime so that the relay can answer. */
    WebBrowserComponent::Options buildOptions (WebBrowserComponent::Options initial);

    /** Sends `object` to the page's state object of this relay (while a browser is showing). */
    void emitEvent (const juce::var& object);

    void webViewConstructed (WebBrowserComponent* browser) override { browserComponent = browser; }
    void webViewDestructed (WebBrowserComponent*) override { browserComponent = nullptr; }

protected:
    /** An event the page's state object sent. */
    virtual void handleEvent (const juce::var& event) = 0;

    /** Sends {eventType: "valueChanged", value}. */
    void emitValue (const juce::var& value);

private:
    juce::String name;
    juce::Identifier identifier;
    juce::String initialisationListName;
    WebBrowserComponent* browserComponent = nullptr;
};

/** A continuous control: the page's slider state holds the value in the parameter's own units. */
class WebSliderRelay : public WebRelayBase
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void sliderValueChanged (WebSliderRelay*) = 0;
        virtual void sliderDragStarted (WebSliderRelay*) = 0;
        virtual void sliderDragEnded (WebSliderRelay*) = 0;
        virtual void initialUpdateRequested (WebSliderRelay*) = 0;
    };

    explicit WebSliderRelay (juce::StringRef name);

    void setValue (float newValue);
    float getValue() const noexcept { return value; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    void handleEvent (const juce::var& event) override;

    float value = 0.0f;
    juce::ListenerList<Listener> listeners;
};

/** An on/off control: the page's toggle state holds a boolean. */
class WebToggleButtonRelay : public WebRelayBase
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void toggleStateChanged (bool newState) = 0;
        virtual void initialUpdateRequested() = 0;
    };

    explicit WebToggleButtonRelay (juce::StringRef name);

    void setToggleState (bool newState);
    bool getToggleState() const noexcept { return state; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    void handleEvent (const juce::var& event) override;

    bool state = false;
    juce::ListenerList<Listener> listeners;
};

/** A choice: the page's combo-box state holds index / (number of choices - 1). */
class WebComboBoxRelay : public WebRelayBase
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void valueChanged (float newValue) = 0;
        virtual void initialUpdateRequested() = 0;
    };

    explicit WebComboBoxRelay (juce::StringRef name);

    /** The value on the page's 0..1 scale. */
    void setValue (float newValue);
    float getValue() const noexcept { return value; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    void handleEvent (const juce::var& event) override;

    float value = 0.0f;
    juce::ListenerList<Listener> listeners;
};

} // namespace corvo::web
