/*
 * Hands the X11 keyboard focus from the editor's window to its parent, to its transient owner or
 * to the root window. It opens a display connection just for the call. The helpers walk the window
 * tree with XQueryTree, and a temporary error handler tells whether the server refused the focus
 * change.
 */
#include "editor/FocusHandBack.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace corvo
{

namespace
{
    // Xlib reports a refused request through an error handler; this records that one happened.
    int lastXError = 0;

    int recordXError (Display*, XErrorEvent* event)
    {
        lastXError = event->error_code;
        return 0;
    }

    struct DisplayConnection
    {
        Display* display = XOpenDisplay (nullptr);
        ~DisplayConnection()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }
    };

    // Answers 0 when the query fails; root is filled in on each successful call.
    Window parentOf (Display* display, Window window, Window& root)
    {
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        return parent;
    }

    bool isSelfOrDescendant (Display* display, Window candidate, Window ancestor)
    {
        Window root = 0;
        // 0 (no focus) and PointerRoot end the walk, as does reaching the root.
        for (auto w = candidate; w != 0 && w != PointerRoot; w = parentOf (display, w, root))
        {
            if (w == ancestor)
                return true;
            if (w == root)
                break;
        }
        return false;
    }
} // namespace

juce::String returnFocusToHost (juce::Component* editor)
{
    if (editor == nullptr)
        return "skipped";

    auto* peer = editor->getPeer();
    if (peer == nullptr)
        return "skipped";

    const auto window = (Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    DisplayConnection connection;
    auto* display = connection.display;
    if (display == nullptr || window == 0)
        return "skipped";

    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    if (! isSelfOrDescendant (display, focus, window))
        return "skipped";

    Window root = 0;
    auto target = parentOf (display, window, root);
    // A parent equal to the root means a top-level window. Such a window hands the focus to the
    // window it is transient for, else to the root.
    if (target == root)
    {
        Window owner = 0;
        target = XGetTransientForHint (display, window, &owner) != 0 && owner != window ? owner : root;
    }
    if (target == 0)
        return "failed";

    auto* previousHandler = XSetErrorHandler (recordXError);
    lastXError = 0;
    XSetInputFocus (display, target, RevertToParent, CurrentTime);
    // XSync makes the server answer before the previous handler is put back, so any error lands in
    // recordXError.
    XSync (display, False);
    XSetErrorHandler (previousHandler);
    return lastXError == 0 ? "ok" : "failed";
}

} // namespace corvo
