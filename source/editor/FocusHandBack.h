#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvo
{

/** Gives the keyboard focus back to the window that holds the editor, so that the host's key
    commands work again after the page had the focus.

    Answers "skipped" unless `editor` exists, sits in a native window and that window (or one of its
    children, such as the embedded browser view) has the keyboard focus. Then the focus goes to the
    window's parent; failing that, to its owner; failing that, to the root window: "ok" when the
    window system accepted that, else "failed".

    One implementation per platform: FocusHandBack.cpp (X11: the owner is the window it is transient
    for, the root the screen's root window) and FocusHandBackWin32.cpp (the root owner, then the root
    window of GetAncestor; the answer from SetFocus and the thread's last error).

    Threading: message thread.
*/
juce::String returnFocusToHost (juce::Component* editor);

} // namespace corvo
