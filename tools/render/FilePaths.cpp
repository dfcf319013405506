#include "FilePaths.h"

#include <filesystem>

namespace corvo::render
{

juce::File resolvePath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    const std::filesystem::path first (a.getFullPathName().toStdString());
    const std::filesystem::path second (b.getFullPathName().toStdString());

    // equivalent() compares device and inode, which sees through symbolic and hard links alike.
    const auto same = std::filesystem::equivalent (first, second, error);
    return ! error && same;
}

} // namespace corvo::render
