// Entry point of the editor host tests: as HostTestMain.cpp, but first makes sure the X server knows
// the window-manager atoms the framework looks up without creating them, and keeps X errors from
// ending the process. On a bare Xvfb (no window manager) the host side of the framework sends a
// property change for atom 0 when it creates the test's window, which the server refuses; Xlib's
// default handler would exit on it, though the window works without that property. The page runs
// in diagnostics mode, so the tests can read what it receives from its console output.

#include "PluginFormats.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
void internWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    const char* names[] = { "WM_PROTOCOLS",      "WM_TAKE_FOCUS",
                            "WM_DELETE_WINDOW",  "_NET_WM_PING",
                            "WM_CHANGE_STATE",   "WM_STATE",
                            "_NET_WM_USER_TIME", "_NET_ACTIVE_WINDOW",
                            "_NET_WM_PID",       "_NET_WM_WINDOW_TYPE",
                            "_NET_WM_STATE",     "_NET_WM_STATE_HIDDEN",
                            "_XEMBED",           "_XEMBED_INFO",
                            "XdndAware",         "XdndTypeList",
                            "XdndActionList",    "XdndActionDescription" };
    for (const auto* name : names)
        XInternAtom (display, name, False);
    XSync (display, False);
    XCloseDisplay (display);
}
int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d (request %d) ignored\n", event->error_code, event->request_code);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    ::setenv ("SORREL_EDITOR_DIAGNOSTICS", "1", 1);
    internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    XSetErrorHandler (reportXError);
    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    sorrel::hosttest::PluginFormats::shutdown();
    return result;
}
