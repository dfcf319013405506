/*
 * Builds the editor around an embedded web page. The constructor creates one relay per catalogue
 * id, builds the browser options from those relays and from the native functions, attaches the
 * relays to parameters, then creates and sizes the browser. The native functions posted to the
 * message thread reach the editor only through a SafePointer. A timer keeps any solo alive and
 * drains the processor's analyzer samples into two 4096-sample rings. Once both rings are full, it
 * sends the pre and post spectra, the host rate when it changes and, while any band has dynamics
 * on, the band meters.
 */
#include "editor/PluginEditor.h"

#include "editor/EditorSizing.h"
#include "editor/FocusHandBack.h"
#include "editor/RelayIds.h"
#include "editor/ResourceProvider.h"
#include "editor/ScopedBrowserArguments.h"
#include "editor/UserDataFolder.h"
#include "editor/web/OpeningTiming.h"
#include "parameters/ParameterCatalogue.h"

#include <cmath>

namespace
{
using corvo::web::WebBrowserComponent;
using Completion = WebBrowserComponent::NativeFunctionCompletion;
namespace sizing = corvo::editorsizing;

constexpr int historyLength = corvo::AnalyzerSpectrum::historyLength;

// Builds a plain 240-element array so the page receives the spectrum as a list of dB values.
juce::var toVar (const corvo::AnalyzerSpectrum::Spectrum& spectrum)
{
    juce::Array<juce::var> values;
    values.ensureStorageAllocated ((int) spectrum.size());
    for (auto v : spectrum)
        values.add (v);
    return values;
}

/** The first argument, or `fallback` when there is none. */
juce::var argumentOr (const juce::Array<juce::var>& args, const juce::var& fallback)
{
    return args.isEmpty() ? fallback : args.getReference (0);
}
} // namespace

CorvoEQAudioProcessorEditor::CorvoEQAudioProcessorEditor (CorvoEQAudioProcessor& p,
                                                          WebBrowserComponent::ViewFactory viewFactory)
    : juce::AudioProcessorEditor (p), processor (p), fft (std::make_unique<corvo::AnalyzerSpectrum>())
{
    corvo::web::openingtiming::mark ("editor requested");
    // The band ids are numbered from 1. The raw atomic pointers let the timer read each dynOn
    // switch without locking.
    for (int j = 0; j < corvo::NB; ++j)
        dynamicsSwitches[(size_t) j] =
            processor.getParameterTree().getRawParameterValue (corvo::bandParameterId (j + 1, "dynOn"));

    // The order matters: the options and the attachments both use the relays, and the browser is
    // created from the finished options.
    createRelays();
    const auto options = buildBrowserOptions (std::move (viewFactory));
    createAttachments();

    {
        // The arguments object lives only while the browser is constructed.
        const corvo::ScopedBrowserArguments arguments;
        browser = std::make_unique<WebBrowserComponent> (options);
    }

    addAndMakeVisible (*browser);
    browser->goToURL (WebBrowserComponent::getResourceProviderRoot());

    setResizable (true, true);
    // The editor opens with the closed panel's ratio and limits at 1040 by 620.
    const auto limits = sizing::limitsFor (false);
    setResizeLimits (limits.minimum.width, limits.minimum.height, limits.maximum.width, limits.maximum.height);
    getConstrainer()->setFixedAspectRatio (limits.aspectRatio);
    setSize (sizing::defaultWidth, sizing::closedHeight);

    startTimer (timerIntervalMs);
    corvo::web::openingtiming::mark ("editor constructed");
}

CorvoEQAudioProcessorEditor::~CorvoEQAudioProcessorEditor()
{
    // The timer is stopped first so that no tick runs during teardown; a solo of -1 clears any
    // solo the page asked for.
    stopTimer();
    processor.requestSolo (-1);

    // The spectrum and the browser go first. The attachments hold references to relays and are
    // cleared before the relays themselves.
    fft = nullptr;
    browser = nullptr;
    comboAttachments.clear();
    toggleAttachments.clear();
    sliderAttachments.clear();
    comboIds.clear();
    toggleIds.clear();
    sliderIds.clear();
    comboRelays.clear();
    toggleRelays.clear();
    sliderRelays.clear();
}

void CorvoEQAudioProcessorEditor::resized()
{
    if (browser != nullptr)
        browser->setBounds (0, 0, getWidth(), getHeight());
}

//==============================================================================
void CorvoEQAudioProcessorEditor::createRelays()
{
    // Each id is appended to its kind's id array in the same order as its relay, so an index into
    // the ids is also an index into the relays.
    for (const auto& [id, kind] : corvo::editorRelayIds())
    {
        switch (kind)
        {
            case corvo::RelayKind::slider:
                sliderIds.add (id);
                sliderRelays.add (new corvo::web::WebSliderRelay (id));
                break;
            case corvo::RelayKind::toggle:
                toggleIds.add (id);
                toggleRelays.add (new corvo::web::WebToggleButtonRelay (id));
                break;
            case corvo::RelayKind::comboBox:
                comboIds.add (id);
                comboRelays.add (new corvo::web::WebComboBoxRelay (id));
                break;
        }
    }
}

WebBrowserComponent::Options
CorvoEQAudioProcessorEditor::buildBrowserOptions (WebBrowserComponent::ViewFactory viewFactory)
{
    // The native functions can be called or posted after the editor is gone; each one checks
    // safeThis before it touches the editor.
    juce::Component::SafePointer<CorvoEQAudioProcessorEditor> safeThis (this);

    auto options = WebBrowserComponent::Options()
                       .withUserDataFolder (corvo::editorUserDataFolder())
                       .withNativeIntegrationEnabled()
                       .withResourceProvider ([] (const juce::String& path) { return corvo::getResource (path); })
                       .withViewFactory (std::move (viewFactory));

    // For the end-to-end tests: SORREL_EDITOR_DIAGNOSTICS=1 in the host's environment has the page log
    // what it receives and check every native function once, =log only the logging.
    const auto diagnostics = juce::SystemStats::getEnvironmentVariable ("SORREL_EDITOR_DIAGNOSTICS", {});
    if (diagnostics == "1")
        options = options.withInitialisationData ("sorrelDiagnostics", true);
    else if (diagnostics == "log")
        options = options.withInitialisationData ("sorrelDiagnostics", "log");

    // The focus change runs later on the message thread. The completion sits in a shared pointer
    // so the posted lambda can carry it. If posting fails, the page is answered "failed" at once.
    options = options.withNativeFunction ("returnFocusToHost",
                                          [safeThis] (const juce::Array<juce::var>&, Completion complete)
                                          {
                                              if (safeThis == nullptr)
                                              {
                                                  complete ("skipped");
                                                  return;
                                              }
                                              auto shared = std::make_shared<Completion> (std::move (complete));
                                              const auto posted = juce::MessageManager::callAsync (
                                                  [safeThis, shared]
                                                  { (*shared) (corvo::returnFocusToHost (safeThis.getComponent())); });
                                              if (! posted)
                                                  (*shared) ("failed");
                                          });

    options = options.withNativeFunction ("setPultecOpen",
                                          [safeThis] (const juce::Array<juce::var>& args, Completion complete)
                                          {
                                              // A missing argument means closed. The page hears
                                              // "ok" before the resize runs, whether or not the
                                              // editor still exists by then.
                                              const auto open = (bool) argumentOr (args, false);
                                              juce::MessageManager::callAsync (
                                                  [safeThis, open]
                                                  {
                                                      if (safeThis != nullptr)
                                                          safeThis->applyPultecHeight (open);
                                                  });
                                              complete ("ok");
                                          });

    options = options.withNativeFunction ("resizeTo",
                                          [safeThis] (const juce::Array<juce::var>& args, Completion complete)
                                          {
                                              // With no argument, the page gets the default width
                                              // of 1040.
                                              const auto width = (double) argumentOr (args, sizing::defaultWidth);
                                              juce::MessageManager::callAsync (
                                                  [safeThis, width]
                                                  {
                                                      if (safeThis != nullptr)
                                                          safeThis->applyWidth (width);
                                                  });
                                              complete ("ok");
                                          });

    options = options.withNativeFunction ("soloBand",
                                          [safeThis] (const juce::Array<juce::var>& args, Completion complete)
                                          {
                                              // Truncated toward zero; any value outside 0..23 means none.
                                              const auto requested = (double) argumentOr (args, -1);
                                              // A value of 3.7 becomes band 3 and -0.5 becomes 0;
                                              // NaN or infinity becomes -1.
                                              const auto band = std::isfinite (requested)
                                                                    ? (int) juce::jlimit (-1.0e9, 1.0e9, requested)
                                                                    : -1;
                                              // Unlike the resize calls, this one goes to the
                                              // processor directly, without being posted.
                                              if (safeThis != nullptr)
                                                  safeThis->processor.requestSolo (band);
                                              complete ("ok");
                                          });

    options = options.withNativeFunction ("presetDefault",
                                          [safeThis] (const juce::Array<juce::var>&, Completion complete)
                                          {
                                              if (safeThis == nullptr)
                                              {
                                                  complete (false);
                                                  return;
                                              }
                                              // The page receives whatever restoreStateFromXml
                                              // answers for an empty PARAMETERS element, and false
                                              // when the editor is gone.
                                              const juce::XmlElement empty ("PARAMETERS");
                                              complete (safeThis->processor.restoreStateFromXml (empty));
                                          });

    // 0.0 tells the page that no editor (and so no rate) is available.
    options =
        options.withNativeFunction ("getHostFs", [safeThis] (const juce::Array<juce::var>&, Completion complete)
                                    { complete (safeThis != nullptr ? safeThis->processor.getSampleRate() : 0.0); });

    // Each relay adds its own options, which is how the page reaches every parameter by id.
    for (auto* relay : sliderRelays)
        options = std::move (options).withOptionsFrom (*relay);
    for (auto* relay : toggleRelays)
        options = std::move (options).withOptionsFrom (*relay);
    for (auto* relay : comboRelays)
        options = std::move (options).withOptionsFrom (*relay);
    return options;
}

void CorvoEQAudioProcessorEditor::createAttachments()
{
    auto& tree = processor.getParameterTree();

    for (const auto& [id, kind] : corvo::editorRelayIds())
    {
        auto* parameter = tree.getParameter (id);
        // An id with no parameter keeps its relay but gets no attachment.
        if (parameter == nullptr)
            continue;

        switch (kind)
        {
            case corvo::RelayKind::slider:
                // indexOf is a linear search by id; the relay at the same index is the one created
                // for that id.
                if (const auto index = sliderIds.indexOf (id); index >= 0)
                    sliderAttachments.add (
                        new corvo::web::WebSliderParameterAttachment (*parameter, *sliderRelays[index], nullptr));
                break;
            case corvo::RelayKind::toggle:
                if (const auto index = toggleIds.indexOf (id); index >= 0)
                    toggleAttachments.add (
                        new corvo::web::WebToggleButtonParameterAttachment (*parameter, *toggleRelays[index], nullptr));
                break;
            case corvo::RelayKind::comboBox:
                if (const auto index = comboIds.indexOf (id); index >= 0)
                    comboAttachments.add (
                        new corvo::web::WebComboBoxParameterAttachment (*parameter, *comboRelays[index], nullptr));
                break;
        }
    }
}

//==============================================================================
void CorvoEQAudioProcessorEditor::applyPultecHeight (bool open)
{
    // The ratio and the limits change before the size, so the new size is not constrained by the
    // old ratio. At width 1040, opening gives 1040 by 775.
    const auto limits = sizing::limitsFor (open);
    getConstrainer()->setFixedAspectRatio (limits.aspectRatio);
    setResizeLimits (limits.minimum.width, limits.minimum.height, limits.maximum.width, limits.maximum.height);
    const auto size = sizing::sizeForPultec (open, getWidth());
    setSize (size.width, size.height);
}

void CorvoEQAudioProcessorEditor::applyWidth (double width)
{
    // The current fixed ratio is used, so the new height follows whichever panel state is in
    // force.
    const auto size = sizing::sizeForWidth (width, getConstrainer()->getFixedAspectRatio());
    setSize (size.width, size.height);
}

//==============================================================================
void CorvoEQAudioProcessorEditor::drainAnalyzerFeed()
{
    // Each pull copies up to 4096 samples of both feeds into the scratch buffers; the loop ends
    // once a pull returns nothing.
    for (;;)
    {
        bool discarded = false;
        const auto n = processor.pullAnalyzerSamples (postScratch.data(), preScratch.data(), historyLength, &discarded);

        // After a pause nothing from before it may reach the screen: start the histories afresh.
        if (discarded)
        {
            // The discard flag is checked before the count, so a reset takes effect even on a pull
            // that returns no samples.
            ringFill = 0;
            ringWritePos = 0;
        }
        if (n <= 0)
            return;

        for (int i = 0; i < n; ++i)
        {
            postRing[(size_t) ringWritePos] = postScratch[(size_t) i];
            preRing[(size_t) ringWritePos] = preScratch[(size_t) i];
            ringWritePos = (ringWritePos + 1) % historyLength;
            // The write position wraps at 4096, while the fill count stops at 4096 and marks the
            // rings as full.
            ringFill = juce::jmin (ringFill + 1, historyLength);
        }
    }
}

void CorvoEQAudioProcessorEditor::emitAnalyzerEvents()
{
    // No spectrum is sent until a full 4096 samples have arrived, about 85 ms at 48 kHz.
    if (browser == nullptr || ringFill < historyLength)
        return;

    const auto rate = processor.getSampleRate();
    // With the rings full, the write position is the oldest slot, which is the start that
    // computeSpectrum expects.
    browser->emitEventIfBrowserIsVisible ("analyzerPre",
                                          toVar (fft->computeSpectrum (preRing.data(), ringWritePos, rate)));
    browser->emitEventIfBrowserIsVisible ("analyzer",
                                          toVar (fft->computeSpectrum (postRing.data(), ringWritePos, rate)));
}

void CorvoEQAudioProcessorEditor::timerCallback()
{
    // A solo the page asked for holds only while this editor keeps ticking.
    processor.keepSoloAlive();
    drainAnalyzerFeed();
    emitAnalyzerEvents();

    bool anyDynamic = false;
    // A switch counts as on above 0.5, so one band with dynamics on is enough to send the meters.
    for (auto* dynOn : dynamicsSwitches)
        if (dynOn != nullptr && dynOn->load (std::memory_order_relaxed) > 0.5f)
        {
            anyDynamic = true;
            break;
        }

    // The rate counts as sent only once the page could see it: an editor whose first ticks come
    // before it is on screen still tells the page.
    const auto rate = processor.getSampleRate();
    // The 0.5 Hz tolerance keeps equal rates from being sent again. A rate of 0 or less is never
    // sent.
    if (browser != nullptr && browser->isShowingPage() && rate > 0.0 && std::abs (rate - lastSentHostRate) > 0.5)
    {
        lastSentHostRate = rate;
        browser->emitEventIfBrowserIsVisible ("hostFs", rate);
    }

    // The meters are sent only while at least one band has dynamics on, one value per entry of
    // bandDynMeters.
    if (anyDynamic && browser != nullptr)
    {
        juce::Array<juce::var> meters;
        for (const auto& value : processor.bandDynMeters())
            meters.add (value.load (std::memory_order_relaxed));
        browser->emitEventIfBrowserIsVisible ("bandDyn", meters);
    }
}
