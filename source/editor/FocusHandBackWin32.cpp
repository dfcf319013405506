#include "editor/FocusHandBack.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace corvo
{

juce::String returnFocusToHost (juce::Component* editor)
{
    if (editor == nullptr)
        return "skipped";

    auto* peer = editor->getPeer();
    if (peer == nullptr)
        return "skipped";

    const auto window = static_cast<HWND> (peer->getNativeHandle());
    if (window == nullptr)
        return "skipped";

    // GetFocus answers for the windows of this thread's input queue, which the host's window and the
    // editor share while the editor runs on the host's message thread.
    const auto focus = GetFocus();
    if (focus == nullptr || (focus != window && IsChild (window, focus) == FALSE))
        return "skipped";

    // The parent (a plug-in editor is a child of the host's window); then the root owner of a
    // top-level window; then its root window.
    HWND target = GetAncestor (window, GA_PARENT);
    if (target == GetDesktopWindow())
        target = nullptr;
    if (target == nullptr)
    {
        if (const auto owner = GetAncestor (window, GA_ROOTOWNER); owner != window)
            target = owner;
    }
    if (target == nullptr)
        target = GetAncestor (window, GA_ROOT);
    if (target == nullptr)
        return "failed";

    // SetFocus answers the window that had the focus, which may be none: the error code tells.
    SetLastError (ERROR_SUCCESS);
    const auto previous = SetFocus (target);
    return previous != nullptr || GetLastError() == ERROR_SUCCESS ? "ok" : "failed";
}

} // namespace corvo
