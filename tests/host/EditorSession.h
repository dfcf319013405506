#pragma once

// Drives a hosted plug-in's editor the way a user at a DAW would: opens it in a window on the X
// display, reads what the page logs to its console in diagnostics mode (the WebKit helper writes
// console messages to its standard output, which the test sends to a file), clicks in the page, takes
// screenshots and kills the helper.

#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/types.h>

namespace sorrel::hosttest
{

/** Collects the standard output and error of the processes started while a capture is active (the
    web process writes the page's console there). */
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();

    /** Points this process's standard output at the capture file until end(); helpers started
        meanwhile inherit it. */
    void begin();
    void end();

    /** The page's "diagnostics: ..." lines so far, without the prefix. */
    juce::StringArray lines() const;

    /** True when some diagnostics line starts with `prefix`. */
    bool has (const juce::String& prefix) const;
    int count (const juce::String& prefix) const;

    /** The opening's timestamps so far ("sorrel-timing PHASE MS" lines, written with
        SORREL_EDITOR_TIMING set), in the order they were written. */
    std::vector<std::pair<juce::String, double>> timestamps() const;

private:
    juce::TemporaryFile file;
    int savedStdout = -1;
    int savedStderr = -1;
};

/** A top-level window on the display holding a hosted editor at a known screen position. */
class EditorWindow : public juce::Component
{
public:
    explicit EditorWindow (std::unique_ptr<juce::AudioProcessorEditor> editor, juce::Point<int> topLeft);
    ~EditorWindow() override;

    juce::AudioProcessorEditor& editor() { return *hosted; }
    void childBoundsChanged (juce::Component*) override;

private:
    std::unique_ptr<juce::AudioProcessorEditor> hosted;
};

/** Runs the message loop (and, when `plugin` is given, one block of a 1 kHz sine per slice) until
    `done` returns true or `timeoutMs` passes; true when done. */
bool runUntil (const std::function<bool()>& done, int timeoutMs, HostedPlugin* plugin = nullptr);

/** One block of a 1 kHz sine at full scale through the plug-in; the output's RMS level over both
    channels, or nullopt when an output sample is not finite. */
std::optional<double> processSineBlock (HostedPlugin& plugin);

/** Synthetic pointer input through the XTest extension (as xdotool makes it): a left click, or a
    press, moves and a release, at screen positions. */
void clickAt (juce::Point<int> screenPosition);
void pressAt (juce::Point<int> screenPosition);
void moveTo (juce::Point<int> screenPosition);
void release();

/** The ids of running "sorrel-webview" processes that are children of this process. */
std::vector<pid_t> helperProcesses();

/** Dumps the display with xwd into `dump`; true when it worked. */
bool dumpScreen (const juce::File& dump);

/** What xwd_image.py reports on a region of a dump. */
struct RegionColours
{
    int distinct = -1; // -1: the dump could not be read
    double commonestShare = 0; // the share of the region covered by its commonest colour
};

/** Runs xwd_image.py on a region of a dump and writes the region as `png` too. */
RegionColours countColours (const juce::File& dump, juce::Rectangle<int> region, const juce::File& png);

/** The share of a region's pixels that differ from a reference PNG of its size by more than 40 in a
    channel (xwd_image.py --compare); 1 when the sizes differ, -1 when the dump could not be read. */
double differingShare (const juce::File& dump, juce::Rectangle<int> region, const juce::File& reference,
                       const juce::File& png);

/** Moves the pointer to a corner of the screen, away from any window, so nothing shows a hover state. */
void movePointerAway();

/** A test of the editor in a hosted bundle of each format: skipped without an X display; the bundle
    is loaded and prepared at 48 kHz in 512-sample blocks. */
class HostedEditorTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display (scripts/test.sh runs these under Xvfb)";
        juce::String error;
        plugin = HostedPlugin::load (GetParam(), error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepare (48000.0, 512);
    }

    void TearDown() override { plugin = nullptr; }

    std::unique_ptr<HostedPlugin> plugin;
};

} // namespace sorrel::hosttest
