#include "editor/web/WebView2PageView.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>

namespace corvo::web
{

std::unique_ptr<PageView> createDefaultPageView()
{
    return std::make_unique<WebView2PageView>();
}

namespace
{
    /** The Evergreen runtime's client id under EdgeUpdate (Microsoft's distribution guide for WebView2). */
    constexpr const wchar_t* runtimeClientKeyPerMachine =
        L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    constexpr const wchar_t* runtimeClientKeyPerUser =
        L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    constexpr const wchar_t* versionValueName = L"pv";
    constexpr const char* loaderFileName = "WebView2Loader.dll";

    /** The "pv" string of `key` under `root`, or empty when the key or value is missing. */
    juce::String readVersion (HKEY root, const wchar_t* key)
    {
        std::array<wchar_t, 128> buffer {};
        auto size = (DWORD) (buffer.size() * sizeof (wchar_t));
        if (RegGetValueW (root, key, versionValueName, RRF_RT_REG_SZ, nullptr, buffer.data(), &size) != ERROR_SUCCESS)
            return {};
        return juce::String (buffer.data()).trim();
    }

    bool isInstalledVersion (const juce::String& version)
    {
        return version.isNotEmpty() && version != "0.0.0.0";
    }
} // namespace

std::optional<WebView2Runtime> findWebView2Runtime (const juce::File& folder)
{
    if (const auto loader = folder.getChildFile (loaderFileName); loader.existsAsFile())
        return WebView2Runtime { "loader", {}, loader };

    if (const auto version = readVersion (HKEY_LOCAL_MACHINE, runtimeClientKeyPerMachine); isInstalledVersion (version))
        return WebView2Runtime { "per-machine", version, {} };
    if (const auto version = readVersion (HKEY_CURRENT_USER, runtimeClientKeyPerUser); isInstalledVersion (version))
        return WebView2Runtime { "per-user", version, {} };
    return std::nullopt;
}

WebView2PageView::WebView2PageView()
{
    setOpaque (true);
}

WebView2PageView::~WebView2PageView() = default;

juce::File WebView2PageView::moduleFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

void WebView2PageView::start (Host& hostToUse, const StartInfo&)
{
    host = &hostToUse;

    juce::String reason;
    if (const auto runtime = findWebView2Runtime (moduleFolder()))
        reason = "a WebView2 runtime was found (" + runtime->source +
                 (runtime->version.isNotEmpty() ? " " + runtime->version : juce::String()) +
                 "), but this build of the editor cannot drive it yet";
    else
        reason = "no WebView2 runtime is installed (Microsoft Edge WebView2 Runtime)";

    // Told after the browser's constructor returns, so the browser is whole when it hears of it.
    juce::WeakReference<WebView2PageView> weakThis (this);
    juce::MessageManager::callAsync (
        [weakThis, reason]
        {
            if (auto* self = weakThis.get())
                self->fail (reason);
        });
}

void WebView2PageView::goToURL (const juce::String&) {}

void WebView2PageView::evaluateJavascript (const juce::String&) {}

void WebView2PageView::fail (const juce::String& reason)
{
    if (failed)
        return;
    failed = true;
    if (host != nullptr)
        host->handleViewFailed (reason);
}

} // namespace corvo::web
