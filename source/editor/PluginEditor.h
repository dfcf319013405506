#pragma once

#include "editor/AnalyzerSpectrum.h"
#include "editor/web/WebParameterAttachments.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in window: nothing but a browser view that shows the page stored in the module.

    It binds every parameter to the page through one relay and one attachment each (named by the
    parameter ID), offers the page six native functions ("returnFocusToHost", "setPultecOpen",
    "resizeTo", "soloBand", "presetDefault", "getHostFs") and, every 33 ms, drains the analyzer feed
    and sends the page the spectra ("analyzerPre", "analyzer"), the host sample rate ("hostFs") and,
    while a band is dynamic, the band meters ("bandDyn").

    Threading: message thread only. The processor state it touches (the analyzer feed, the solo
    request and its heartbeat, the meters) is shared with the audio thread without locks, as the
    processor describes.
*/
class CorvoEQAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;

    /** `viewFactory` chooses the surface that shows the page; the default is the WebKit helper. */
    explicit CorvoEQAudioProcessorEditor (CorvoEQAudioProcessor& processor,
                                          corvo::web::WebBrowserComponent::ViewFactory viewFactory = nullptr);
    ~CorvoEQAudioProcessorEditor() override;

    void resized() override;

    /** The browser view (null only during destruction). */
    corvo::web::WebBrowserComponent* getBrowser() const noexcept { return browser.get(); }

    /** Number of relays of each kind, for checks. */
    int getNumSliderRelays() const noexcept { return sliderRelays.size(); }
    int getNumToggleRelays() const noexcept { return toggleRelays.size(); }
    int getNumComboRelays() const noexcept { return comboRelays.size(); }
    int getNumAttachments() const noexcept
    {
        return sliderAttachments.size() + toggleAttachments.size() + comboAttachments.size();
    }

    /** Samples drained so far (saturating at 4096; back to 0 after a pause of more than a second). */
    int getRingFill() const noexcept { return ringFill; }

    /** One timer tick, run at once (tests drive the editor without waiting for the timer). */
    void runTimerTick() { timerCallback(); }

private:
    void timerCallback() override;

    void createRelays();
    corvo::web::WebBrowserComponent::Options
    buildBrowserOptions (corvo::web::WebBrowserComponent::ViewFactory viewFactory);
    void createAttachments();

    void drainAnalyzerFeed();
    void emitAnalyzerEvents();
    void applyPultecHeight (bool open);
    void applyWidth (double width);

    CorvoEQAudioProcessor& processor;

    juce::OwnedArray<corvo::web::WebSliderRelay> sliderRelays;
    juce::OwnedArray<corvo::web::WebToggleButtonRelay> toggleRelays;
    juce::OwnedArray<corvo::web::WebComboBoxRelay> comboRelays;
    juce::StringArray sliderIds, toggleIds, comboIds;

    juce::OwnedArray<corvo::web::WebSliderParameterAttachment> sliderAttachments;
    juce::OwnedArray<corvo::web::WebToggleButtonParameterAttachment> toggleAttachments;
    juce::OwnedArray<corvo::web::WebComboBoxParameterAttachment> comboAttachments;

    std::unique_ptr<corvo::web::WebBrowserComponent> browser;

    // Analyzer state: the transform (with its window and work buffer) and the two histories.
    std::unique_ptr<corvo::AnalyzerSpectrum> fft;
    std::array<float, corvo::AnalyzerSpectrum::historyLength> postRing {};
    int ringWritePos = 0;
    int ringFill = 0;
    std::array<float, corvo::AnalyzerSpectrum::historyLength> preRing {};
    double lastSentHostRate = 0.0;

    std::array<float, corvo::AnalyzerSpectrum::historyLength> postScratch {};
    std::array<float, corvo::AnalyzerSpectrum::historyLength> preScratch {};
    std::array<std::atomic<float>*, corvo::NB> dynamicsSwitches {};

    JUCE_DECLARE_WEAK_REFERENCEABLE (CorvoEQAudioProcessorEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvoEQAudioProcessorEditor)
};
