#include "editor/ScopedBrowserArguments.h"

#include "editor/web/WebBrowserComponent.h"

#include <cstdlib>
#include <mutex>

namespace corvo
{

namespace
{
    std::mutex& environmentMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
} // namespace

juce::String ScopedBrowserArguments::extendedValue (const juce::String& previous)
{
    const auto host = juce::URL (web::WebBrowserComponent::getResourceProviderRoot()).getDomain();
    auto value = previous.isNotEmpty() ? previous + " " : juce::String();
    return value + "--no-proxy-server --host-resolver-rules=\"MAP " + host + " 127.0.0.1\"";
}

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
