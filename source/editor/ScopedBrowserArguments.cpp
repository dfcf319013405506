#include "editor/ScopedBrowserArguments.h"

#include "editor/web/WebBrowserComponent.h"

namespace corvo
{

// The constructor and destructor, which read and write the process environment, are per platform:
// ScopedBrowserArgumentsPosix.cpp and ScopedBrowserArgumentsWin32.cpp.

std::mutex& ScopedBrowserArguments::environmentMutex()
{
    static std::mutex mutex;
    return mutex;
}

juce::String ScopedBrowserArguments::extendedValue (const juce::String& previous)
{
    const auto host = juce::URL (web::WebBrowserComponent::getResourceProviderRoot()).getDomain();
    auto value = previous.isNotEmpty() ? previous + " " : juce::String();
    return value + "--no-proxy-server --host-resolver-rules=\"MAP " + host + " 127.0.0.1\"";
}

} // namespace corvo
