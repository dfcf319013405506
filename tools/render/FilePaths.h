#pragma once

#include <juce_core/juce_core.h>

namespace corvo::render
{

/** A command-line path as a File: relative paths are taken from the working directory. */
juce::File resolvePath (const juce::String& path);

/** True when both paths lead to the same file on disk: the same canonical path after resolving
    symbolic links, or the same inode (a hard link). False when either does not exist. */
bool isSameFile (const juce::File& a, const juce::File& b);

} // namespace corvo::render
