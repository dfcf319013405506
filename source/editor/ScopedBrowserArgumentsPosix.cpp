/*
 * The POSIX side of the scoped variable. The constructor saves any non-empty previous value and
 * sets the extended one. The destructor restores or removes the variable, but only when the set
 * succeeded.
 */
#include "editor/ScopedBrowserArguments.h"

#include <cstdlib>

namespace corvo
{

ScopedBrowserArguments::ScopedBrowserArguments() : lock (environmentMutex())
{
    if (const auto* current = std::getenv (variableName); current != nullptr && *current != '\0')
    {
        previousValue = juce::String::fromUTF8 (current);
        hadValue = true;
    }

    setSucceeded = ::setenv (variableName, extendedValue (previousValue).toRawUTF8(), 1) == 0;
}

ScopedBrowserArguments::~ScopedBrowserArguments()
{
    if (! setSucceeded)
        return;
    if (hadValue)
        ::setenv (variableName, previousValue.toRawUTF8(), 1);
    else
        ::unsetenv (variableName);
}

} // namespace corvo
