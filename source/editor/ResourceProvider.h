#pragma once

#include "editor/web/WebBrowserComponent.h"

namespace corvo
{

/** Serves the page's files from the module's resources: "/index.html" (and "/") is the page, stored
    as one zlib stream and inflated once per loaded module on its first request; "/juce-frontend.js"
    and "/check_native_interop.js" are the front-end library's files, stored as they are. Paths are
    compared exactly, letter case included; any other path has no resource.

    Threading: any thread (the inflated page is made under a once-flag).
*/
std::optional<web::WebBrowserComponent::Resource> getResource (const juce::String& path);

} // namespace corvo
