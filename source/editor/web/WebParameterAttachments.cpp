/*
 * Connects each web relay to a plug-in parameter through juce::ParameterAttachment, in both
 * directions. The constructor registers as the relay's listener and sends an initial update: first
 * a "propertiesChanged" event describing the parameter, then the current value, which comes back
 * through the attachment's callback into the relay's setter and on to the page. Changes from the
 * page come in through the listener callbacks and reach the parameter as host gestures. The
 * attachment callbacks use `relay`, so `relay` must stay declared before `attachment`, which keeps
 * it initialised first.
 */
#include "editor/web/WebParameterAttachments.h"

namespace corvo::web
{

namespace
{
    // Parameter names sent to the page are cut to this many characters.
    constexpr int maximumNameLength = 100;

    // Builds the fields every properties event shares; callers add their own fields, then wrap the
    // object in a var, which holds the reference from then on.
    juce::DynamicObject* propertiesEvent (juce::RangedAudioParameter& parameter)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("eventType", "propertiesChanged");
        object->setProperty ("name", parameter.getName (maximumNameLength));
        object->setProperty ("parameterIndex", parameter.getParameterIndex());
        return object;
    }
} // namespace

//==============================================================================
WebSliderParameterAttachment::WebSliderParameterAttachment (juce::RangedAudioParameter& parameterIn,
                                                            WebSliderRelay& relayIn, juce::UndoManager* undoManager)
    : relay (relayIn), parameter (parameterIn),
      attachment (
          parameterIn, [this] (float value) { relay.setValue (value); }, undoManager)
{
    relay.addListener (this);
    // Properties go out before the value, so the page knows the range and choices before the first
    // value arrives.
    sendInitialUpdate();
}

WebSliderParameterAttachment::~WebSliderParameterAttachment()
{
    // A drag still open when the attachment goes is closed here, so the host is not left with a
    // gesture that never ends.
    if (inGesture)
        attachment.endGesture();
    relay.removeListener (this);
}

void WebSliderParameterAttachment::sendInitialUpdate()
{
    const auto& range = parameter.getNormalisableRange();
    auto* object = propertiesEvent (parameter);
    object->setProperty ("start", range.start);
    object->setProperty ("end", range.end);
    object->setProperty ("skew", range.skew);
    object->setProperty ("label", parameter.getLabel());
    object->setProperty ("numSteps", parameter.getNumSteps());
    object->setProperty ("interval", range.interval);
    relay.emitEvent (juce::var (object));
    attachment.sendInitialUpdate();
}

void WebSliderParameterAttachment::sliderValueChanged (WebSliderRelay*)
{
    // A value that arrives between drag start and drag end joins the open host gesture; any other
    // value is a gesture of its own, with begin and end around it.
    if (inGesture)
        attachment.setValueAsPartOfGesture (relay.getValue());
    else
        attachment.setValueAsCompleteGesture (relay.getValue());
}

void WebSliderParameterAttachment::sliderDragStarted (WebSliderRelay*)
{
    // A second drag start without an end in between opens no new gesture.
    if (! inGesture)
        attachment.beginGesture();
    inGesture = true;
}

void WebSliderParameterAttachment::sliderDragEnded (WebSliderRelay*)
{
    // A drag end without a start is ignored, apart from clearing the flag.
    if (inGesture)
        attachment.endGesture();
    inGesture = false;
}

void WebSliderParameterAttachment::initialUpdateRequested (WebSliderRelay*)
{
    sendInitialUpdate();
}

//==============================================================================
WebToggleButtonParameterAttachment::WebToggleButtonParameterAttachment (juce::RangedAudioParameter& parameterIn,
                                                                        WebToggleButtonRelay& relayIn,
                                                                        juce::UndoManager* undoManager)
    : relay (relayIn), parameter (parameterIn),
      attachment (
          parameterIn, [this] (float value) { relay.setToggleState (value > 0.5f); }, undoManager)
{
    relay.addListener (this);
    sendInitialUpdate();
}

WebToggleButtonParameterAttachment::~WebToggleButtonParameterAttachment()
{
    relay.removeListener (this);
}

void WebToggleButtonParameterAttachment::sendInitialUpdate()
{
    relay.emitEvent (juce::var (propertiesEvent (parameter)));
    attachment.sendInitialUpdate();
}

void WebToggleButtonParameterAttachment::toggleStateChanged (bool newState)
{
    // The page's boolean becomes the parameter's 1 or 0; values coming back are split at 0.5 by
    // the constructor's callback.
    attachment.setValueAsCompleteGesture (newState ? 1.0f : 0.0f);
}

void WebToggleButtonParameterAttachment::initialUpdateRequested()
{
    sendInitialUpdate();
}

//==============================================================================
WebComboBoxParameterAttachment::WebComboBoxParameterAttachment (juce::RangedAudioParameter& parameterIn,
                                                                WebComboBoxRelay& relayIn,
                                                                juce::UndoManager* undoManager)
    : relay (relayIn), parameter (parameterIn),
      attachment (
          parameterIn, [this] (float index) { relay.setValue (parameter.convertTo0to1 (index)); }, undoManager)
{
    relay.addListener (this);
    sendInitialUpdate();
}

WebComboBoxParameterAttachment::~WebComboBoxParameterAttachment()
{
    relay.removeListener (this);
}

void WebComboBoxParameterAttachment::sendInitialUpdate()
{
    auto* object = propertiesEvent (parameter);
    juce::Array<juce::var> choices;
    // A parameter that is not an AudioParameterChoice still gets a properties event, but with an
    // empty choices list.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        for (const auto& text : choice->choices)
            choices.add (text);
    object->setProperty ("choices", choices);
    relay.emitEvent (juce::var (object));
    attachment.sendInitialUpdate();
}

void WebComboBoxParameterAttachment::valueChanged (float newValue)
{
    // The page sends index / (choices - 1). It is clamped to 0..1 and converted to an index in the
    // parameter's own units; with four choices, 0.667 becomes index 2, and index 2 going back to
    // the page becomes 2/3.
    attachment.setValueAsCompleteGesture (parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue)));
}

void WebComboBoxParameterAttachment::initialUpdateRequested()
{
    sendInitialUpdate();
}

} // namespace corvo::web
