/*
 * Returns a fixed subfolder of the user's application-data folder, creating it first; the creation
 * result is not checked.
 */
#include "editor/UserDataFolder.h"

namespace corvo
{

juce::File editorUserDataFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile ("SorrelEQ")
                      .getChildFile ("WebView2-v2");
    folder.createDirectory();
    return folder;
}

} // namespace corvo
