#include "editor/ScopedBrowserArguments.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace corvo
{

namespace
{
    /** The variable's value, read whole, or nothing when it is absent, empty or changed while read. */
    std::optional<std::wstring> readVariable (const wchar_t* name)
    {
        std::vector<wchar_t> buffer (256);
        for (;;)
        {
            SetLastError (ERROR_SUCCESS);
            const auto length = GetEnvironmentVariableW (name, buffer.data(), (DWORD) buffer.size());
            if (length == 0)
                return std::nullopt; // absent, empty or unreadable
            if (length < buffer.size())
                return std::wstring (buffer.data(), length);
            // Too small: `length` is the size needed, terminator included. Another thread may grow the
            // value between the calls, hence the loop.
            buffer.resize (length);
        }
    }
} // namespace

ScopedBrowserArguments::ScopedBrowserArguments() : lock (environmentMutex())
{
    const juce::String name (variableName);
    if (const auto current = readVariable (name.toWideCharPointer()))
    {
        previousValue = juce::String (current->c_str());
        hadValue = true;
    }

    setSucceeded =
        SetEnvironmentVariableW (name.toWideCharPointer(), extendedValue (previousValue).toWideCharPointer()) != 0;
}

ScopedBrowserArguments::~ScopedBrowserArguments()
{
    if (! setSucceeded)
        return;
    const juce::String name (variableName);
    // A null value deletes the variable.
    SetEnvironmentVariableW (name.toWideCharPointer(), hadValue ? previousValue.toWideCharPointer() : nullptr);
}

} // namespace corvo
