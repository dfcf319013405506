/*
 * Helpers shared by the hosted editor tests. ConsoleCapture points stdout and stderr at a file
 * between begin and end, and reads back the page's diagnostics lines and the timing lines.
 * EditorWindow puts an editor on the desktop. runUntil pumps the message loop and feeds the
 * plug-in a sine between slices. The rest sends fake X input, scans /proc for the helper
 * processes, and checks screen dumps with a Python script. Each read of a capture re-reads its
 * whole file, so it sees every line captured so far.
 */
#include "EditorSession.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace sorrel::hosttest
{

namespace
{
    // Only console lines carrying this marker count as diagnostics, and lines() keeps only the
    // text after it.
    constexpr const char* diagnosticsPrefix = "CONSOLE LOG diagnostics: ";
    constexpr int sliceMs = 10;
    // Kept across calls so that each block continues the wave from where the last one stopped,
    // whichever plug-in processed it.
    double sinePhase = 0.0;
} // namespace

ConsoleCapture::ConsoleCapture() : file (".log") {}

ConsoleCapture::~ConsoleCapture()
{
    end();
}

void ConsoleCapture::begin()
{
    // A second begin while capturing returns at once, so the saved real descriptors are never
    // overwritten.
    if (savedStdout >= 0)
        return;
    // Flushing first sends output buffered before the capture to the console, not into the file.
    std::fflush (stdout);
    std::fflush (stderr);
    savedStdout = ::dup (1);
    savedStderr = ::dup (2);
    // O_APPEND keeps earlier captures' lines, so a begin after an end adds to the same file.
    const auto fd = ::open (file.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2 (fd, 1);
    ::dup2 (fd, 2);
    ::close (fd);
}

void ConsoleCapture::end()
{
    // Without a capture in progress this does nothing, which lets the destructor call it after an
    // explicit end.
    if (savedStdout < 0)
        return;
    // Flushing here lands buffered output in the file before the real descriptors come back.
    std::fflush (stdout);
    std::fflush (stderr);
    ::dup2 (savedStdout, 1);
    ::dup2 (savedStderr, 2);
    ::close (savedStdout);
    ::close (savedStderr);
    savedStdout = -1;
    savedStderr = -1;
}

juce::StringArray ConsoleCapture::lines() const
{
    juce::StringArray lines, result;
    lines.addLines (file.getFile().loadFileAsString());
    for (const auto& line : lines)
        if (line.contains (diagnosticsPrefix))
            result.add (line.fromFirstOccurrenceOf (diagnosticsPrefix, false, false));
    return result;
}

bool ConsoleCapture::has (const juce::String& prefix) const
{
    return count (prefix) > 0;
}

// A prefix is matched against the start of the text after the diagnostics marker, not against the
// whole console line.
int ConsoleCapture::count (const juce::String& prefix) const
{
    int n = 0;
    for (const auto& line : lines())
        n += line.startsWith (prefix) ? 1 : 0;
    return n;
}

std::vector<std::pair<juce::String, double>> ConsoleCapture::timestamps() const
{
    constexpr const char* timingPrefix = "sorrel-timing ";
    juce::StringArray lines;
    lines.addLines (file.getFile().loadFileAsString());
    std::vector<std::pair<juce::String, double>> result;
    for (const auto& line : lines)
    {
        // Unlike diagnostics lines, timing lines count only when they begin the line.
        if (! line.startsWith (timingPrefix))
            continue;
        const auto rest = line.substring ((int) std::strlen (timingPrefix));
        // Splitting at the last space allows phase names with spaces: "sorrel-timing dom ready
        // 1234.5" gives ("dom ready", 1234.5). A value that is not a number reads as 0.
        result.emplace_back (rest.upToLastOccurrenceOf (" ", false, false),
                             rest.fromLastOccurrenceOf (" ", false, false).getDoubleValue());
    }
    return result;
}

//==============================================================================
EditorWindow::EditorWindow (std::unique_ptr<juce::AudioProcessorEditor> editor, juce::Point<int> topLeft)
    : hosted (std::move (editor))
{
    setOpaque (true);
    addAndMakeVisible (*hosted);
    // The window takes the editor's size, and childBoundsChanged keeps it matching when the editor
    // resizes.
    setBounds (topLeft.x, topLeft.y, hosted->getWidth(), hosted->getHeight());
    // With a title bar the framework asks for decorations rather than removing them, which needs no
    // window-manager atoms (there is no window manager on Xvfb, so nothing is drawn for it).
    addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    setVisible (true);
}

EditorWindow::~EditorWindow()
{
    // Deletes the editor while the window around it still exists.
    hosted = nullptr;
}

void EditorWindow::childBoundsChanged (juce::Component*)
{
    // The null check covers calls made while the editor is being released.
    if (hosted != nullptr)
        setSize (hosted->getWidth(), hosted->getHeight());
}

//==============================================================================
std::optional<double> processSineBlock (HostedPlugin& plugin)
{
    constexpr int blockSize = 512;
    auto& instance = plugin.processor();
    juce::AudioBuffer<float> buffer (2, blockSize);
    // A 1 kHz tone: at 48000 Hz the phase advances 2π·1000/48000 ≈ 0.131 rad per sample.
    const auto step = 2.0 * juce::MathConstants<double>::pi * 1000.0 / plugin.getPreparedSampleRate();
    for (int k = 0; k < blockSize; ++k)
    {
        const auto v = (float) std::sin (sinePhase);
        // Wrapping at 2π keeps the phase small, so its precision does not drift over long runs.
        sinePhase = std::fmod (sinePhase + step, 2.0 * juce::MathConstants<double>::pi);
        buffer.setSample (0, k, v);
        buffer.setSample (1, k, v);
    }
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < blockSize; ++k)
        {
            const auto v = (double) buffer.getSample (c, k);
            // Any NaN or infinite output sample makes the whole block report no level.
            if (! std::isfinite (v))
                return std::nullopt;
            sum += v * v;
        }
    // RMS over both channels' 1024 samples. An unchanged full-scale sine gives about 0.707.
    return std::sqrt (sum / (2.0 * blockSize));
}

bool runUntil (const std::function<bool()>& done, int timeoutMs, HostedPlugin* plugin)
{
    // The deadline is on the millisecond counter, which is checked once per slice, so a run can
    // overshoot the timeout by about one slice.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        // Keeps the plug-in processing audio while waiting. The block's level is not used here.
        if (plugin != nullptr)
            processSineBlock (*plugin);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (sliceMs);
    }
    return true;
}

namespace
{
    /** Sends fake input on a connection of its own, flushed before it closes. */
    template <typename Send>
    void fakeInput (Send&& send)
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        send (display);
        XFlush (display);
        XCloseDisplay (display);
    }
} // namespace

void clickAt (juce::Point<int> position)
{
    fakeInput (
        [&] (Display* display)
        {
            // Screen -1 moves the pointer on the screen it is already on. Button 1 is the left
            // button.
            XTestFakeMotionEvent (display, -1, position.x, position.y, CurrentTime);
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
        });
}

void pressAt (juce::Point<int> position)
{
    fakeInput (
        [&] (Display* display)
        {
            XTestFakeMotionEvent (display, -1, position.x, position.y, CurrentTime);
            // Leaves the button held, so moveTo can drag and release can end it.
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
        });
}

void moveTo (juce::Point<int> position)
{
    fakeInput ([&] (Display* display) { XTestFakeMotionEvent (display, -1, position.x, position.y, CurrentTime); });
}

void release()
{
    fakeInput ([] (Display* display) { XTestFakeButtonEvent (display, 1, False, CurrentTime); });
}

void movePointerAway()
{
    fakeInput (
        [] (Display* display)
        {
            // The screen's bottom-right pixel.
            XTestFakeMotionEvent (display, -1, DisplayWidth (display, DefaultScreen (display)) - 1,
                                  DisplayHeight (display, DefaultScreen (display)) - 1, CurrentTime);
        });
}

std::vector<pid_t> helperProcesses()
{
    std::vector<pid_t> found;
    // This process's pid as text, to compare with each process's parent pid.
    const auto self = juce::String ((int) ::getpid());
    auto* proc = ::opendir ("/proc");
    if (proc == nullptr)
        return found;
    while (auto* entry = ::readdir (proc))
    {
        const juce::String name (entry->d_name);
        // Only numeric entries of /proc are processes.
        if (! name.containsOnly ("0123456789"))
            continue;
        // /proc files report a size of 0, so they are read as streams, not by their length.
        std::ifstream in ("/proc/" + name.toStdString() + "/stat");
        std::string text;
        std::getline (in, text);
        const juce::String stat (text);
        // "pid (comm) state ppid ..."
        const auto comm = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
        const auto rest = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), true);
        // After the name, rest[0] is the state and rest[1] the parent pid. Zombies are left out,
        // so a helper that has exited but is not yet reaped no longer counts.
        if (comm == "sorrel-webview" && rest.size() > 2 && rest[1] == self && rest[0] != "Z")
            found.push_back ((pid_t) name.getIntValue());
    }
    ::closedir (proc);
    return found;
}

bool dumpScreen (const juce::File& dump)
{
    // Up to three tries, each waiting at most 20 s for xwd. Deleting first keeps an older dump
    // from passing as a new one.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        dump.deleteFile();
        juce::ChildProcess xwd;
        if (xwd.start (juce::StringArray { "xwd", "-root", "-silent", "-out", dump.getFullPathName() }))
            xwd.waitForProcessToFinish (20000);
        if (dump.getSize() > 0)
            return true;
    }
    return false;
}

RegionColours countColours (const juce::File& dump, juce::Rectangle<int> region, const juce::File& png)
{
    juce::ChildProcess reader;
    const juce::File script (SORREL_XWD_IMAGE_SCRIPT);
    // If the script cannot start, the result is a default RegionColours.
    if (! reader.start (juce::StringArray { "python3", script.getFullPathName(), dump.getFullPathName(), "--region",
                                            juce::String (region.getX()), juce::String (region.getY()),
                                            juce::String (region.getWidth()), juce::String (region.getHeight()),
                                            "--min-colours", "0", "--png", png.getFullPathName() }))
        return {};
    const auto output = reader.readAllProcessOutput();
    if (! output.contains (" colours in "))
        return {};
    // The colour count is the number that opens the output, and the share is the number after its
    // last "covers ".
    return { output.upToFirstOccurrenceOf (" colours", false, false).trim().getIntValue(),
             output.fromLastOccurrenceOf ("covers ", false, false).trim().getDoubleValue() };
}

double differingShare (const juce::File& dump, juce::Rectangle<int> region, const juce::File& reference,
                       const juce::File& png)
{
    juce::ChildProcess reader;
    const juce::File script (SORREL_XWD_IMAGE_SCRIPT);
    // -1 marks a failed start or unexpected output, apart from a real share of 0.
    if (! reader.start (juce::StringArray { "python3", script.getFullPathName(), dump.getFullPathName(), "--region",
                                            juce::String (region.getX()), juce::String (region.getY()),
                                            juce::String (region.getWidth()), juce::String (region.getHeight()),
                                            "--min-colours", "0", "--png", png.getFullPathName(), "--compare",
                                            reference.getFullPathName(), "--max-share", "1" }))
        return -1;
    const auto output = reader.readAllProcessOutput();
    if (! output.contains (" % of the pixels differ"))
        return -1;
    // Reads the percentage at the start of the line after "covers ", and turns it into a fraction:
    // "12.5 % of the pixels differ" gives 0.125.
    return output.fromFirstOccurrenceOf ("covers ", false, false)
               .fromFirstOccurrenceOf ("\n", false, false)
               .trim()
               .getDoubleValue() /
           100.0;
}

} // namespace sorrel::hosttest
