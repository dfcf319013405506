#pragma once

#include <juce_core/juce_core.h>

namespace corvo
{

/** The folder where the browser runtime keeps the editor's website data: "SorrelEQ/WebView2-v2" under
    the user's application-data folder, created when missing (a failure leaves the browser to its own
    defaults).

    The framework's application-data folder is the platform's own: %APPDATA% (the roaming profile) on
    Windows, ~/.config on Linux, so one implementation serves both.

    Threading: any thread.
*/
juce::File editorUserDataFolder();

} // namespace corvo
