#pragma once

#include "editor/web/WebRelays.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvo::web
{

/** Binds a slider relay to a parameter both ways. The page sees the parameter's range (start, end,
    skew, interval, steps), name, label and index, and the value in the parameter's own units; a
    value from the page inside a drag gesture is part of that host gesture, one outside it a gesture
    of its own.

    Threading: message thread only (the framework's ParameterAttachment brings parameter changes
    from other threads there).
*/
class WebSliderParameterAttachment : private WebSliderRelay::Listener
{
public:
    WebSliderParameterAttachment (juce::RangedAudioParameter& parameter, WebSliderRelay& relay,
                                  juce::UndoManager* undoManager);
    ~WebSliderParameterAttachment() override;

    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

private:
    void sendInitialUpdate();
    void sliderValueChanged (WebSliderRelay*) override;
    void sliderDragStarted (WebSliderRelay*) override;
    void sliderDragEnded (WebSliderRelay*) override;
    void initialUpdateRequested (WebSliderRelay*) override;

    WebSliderRelay& relay;
    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    bool inGesture = false;
};

/** Binds a toggle relay to a switch parameter both ways (on when the value is above 0.5). */
class WebToggleButtonParameterAttachment : private WebToggleButtonRelay::Listener
{
public:
    WebToggleButtonParameterAttachment (juce::RangedAudioParameter& parameter, WebToggleButtonRelay& relay,
                                        juce::UndoManager* undoManager);
    ~WebToggleButtonParameterAttachment() override;

private:
    void sendInitialUpdate();
    void toggleStateChanged (bool newState) override;
    void initialUpdateRequested() override;

    WebToggleButtonRelay& relay;
    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
};

/** Binds a combo-box relay to a choice parameter both ways: the page holds index / (choices - 1)
    and gets the list of choice texts. */
class WebComboBoxParameterAttachment : private WebComboBoxRelay::Listener
{
public:
    WebComboBoxParameterAttachment (juce::RangedAudioParameter& parameter, WebComboBoxRelay& relay,
                                    juce::UndoManager* undoManager);
    ~WebComboBoxParameterAttachment() override;

private:
    void sendInitialUpdate();
    void valueChanged (float newValue) override;
    void initialUpdateRequested() override;

    WebComboBoxRelay& relay;
    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
};

} // namespace corvo::web
