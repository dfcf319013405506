#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvo
{

/** Gives the keyboard focus back to the window that holds the editor, so that the host's key
    commands work again after the page had the focus.

    Answers "skipped" unless `editor` exists, sits in a native window and that window (or one of its
    children, such as the embedded browser view) has the keyboard focus. Then the focus goes to the
    window's parent; failing that, to the window it is transient for (its owner); failing that, to the
    root window: "ok" when the X server accepted that, else "failed".

    Threading: message thread.
*/
juce::String returnFocusToHost (juce::Component* editor);

} // namespace corvo
