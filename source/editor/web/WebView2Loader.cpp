/*
 * Finds a WebView2 runtime and loads its library. findWebView2Runtime looks first for a loader
 * library in the given folder, then at the per-machine registry record, then at the per-user one,
 * and reports which it found. For an installed runtime it also reports the folder its installer
 * recorded. WebView2Library::load turns that result into a loaded module with one resolved entry
 * point, picked by the source string. createEnvironment then calls whichever of the two pointers
 * load set, so load must succeed before any environment can be made.
 */
#include "editor/web/WebView2Loader.h"

#include "editor/web/WebView2Com.h"

#include <array>

namespace corvo::web
{

namespace
{
    /** The Evergreen runtime's client id under EdgeUpdate (Microsoft's distribution guide for WebView2). */
    constexpr const wchar_t* runtimeClientKeyPerMachine =
        L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    // The per-user paths sit under HKEY_CURRENT_USER and lack the WOW6432Node part of the
    // per-machine ones; both pairs use the same client id.
    constexpr const wchar_t* runtimeClientKeyPerUser =
        L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    constexpr const wchar_t* runtimeStateKeyPerMachine =
        L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    constexpr const wchar_t* runtimeStateKeyPerUser =
        L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    // "pv" is read under the Clients key. "EBWebView" is read under the ClientState key with the
    // same id.
    constexpr const wchar_t* versionValueName = L"pv";
    constexpr const wchar_t* folderValueName = L"EBWebView";
    constexpr const char* loaderFileName = "WebView2Loader.dll";
    // Relative to the recorded runtime folder; only the x64 library is looked for.
    constexpr const char* runtimeLibraryPath = "EBWebView\\x64\\EmbeddedBrowserWebView.dll";
    /** The installed runtime's kind for its internal entry point (0: installed, 1: fixed version). */
    constexpr int installedRuntimeKind = 0;

    /** A string value of `key` under `root`, or empty when the key or value is missing. */
    juce::String readString (HKEY root, const wchar_t* key, const wchar_t* valueName)
    {
        // Holds MAX_PATH + 1 wide characters. The size is passed in bytes, as RegGetValueW
        // expects. A value longer than the buffer makes the call fail, so it reads as empty.
        std::array<wchar_t, MAX_PATH + 1> buffer {};
        auto size = (DWORD) (buffer.size() * sizeof (wchar_t));
        // RRF_RT_REG_SZ accepts plain string values only. A missing key, a missing value or a
        // value of another type all return an error and give an empty string.
        if (RegGetValueW (root, key, valueName, RRF_RT_REG_SZ, nullptr, buffer.data(), &size) != ERROR_SUCCESS)
            return {};
        return juce::String (buffer.data()).trim();
    }

    bool isInstalledVersion (const juce::String& version)
    {
        return version.isNotEmpty() && version != "0.0.0.0";
    }

    juce::File folderFromRegistry (HKEY root, const wchar_t* key)
    {
        const auto folder = readString (root, key, folderValueName);
        // A relative or empty value gives the default File, which load reports as a folder the
        // registry did not record.
        return juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File();
    }
} // namespace

std::optional<WebView2Runtime> findWebView2Runtime (const juce::File& folder)
{
    // A loader beside the module wins over any installed runtime. Its result has no version and no
    // runtime folder.
    if (const auto loader = folder.getChildFile (loaderFileName); loader.existsAsFile())
        return WebView2Runtime { "loader", {}, loader, {} };

    // Per machine is checked before per user. The first installed version found ends the search
    // even when its folder value is missing, which leaves runtimeFolder empty.
    if (const auto version = readString (HKEY_LOCAL_MACHINE, runtimeClientKeyPerMachine, versionValueName);
        isInstalledVersion (version))
        return WebView2Runtime {
            "per-machine", version, {}, folderFromRegistry (HKEY_LOCAL_MACHINE, runtimeStateKeyPerMachine)
        };
    if (const auto version = readString (HKEY_CURRENT_USER, runtimeClientKeyPerUser, versionValueName);
        isInstalledVersion (version))
        return WebView2Runtime {
            "per-user", version, {}, folderFromRegistry (HKEY_CURRENT_USER, runtimeStateKeyPerUser)
        };
    return std::nullopt;
}

std::optional<WebView2Library> WebView2Library::load (const WebView2Runtime& runtime, juce::String& error)
{
    const auto path =
        runtime.source == "loader" ? runtime.loader : runtime.runtimeFolder.getChildFile (runtimeLibraryPath);
    // A path equal to the default File means no file is known to load.
    if (path == juce::File())
    {
        error = "the installed runtime's folder is not recorded in the registry";
        return std::nullopt;
    }

    // The module is not freed anywhere in this code, so it stays loaded for the rest of the
    // process.
    const auto module = LoadLibraryW (path.getFullPathName().toWideCharPointer());
    if (module == nullptr)
    {
        // GetLastError is read straight after LoadLibraryW fails, before any other call can
        // overwrite it.
        error = path.getFileName() + " could not be loaded (error " + juce::String ((int) GetLastError()) + ")";
        return std::nullopt;
    }

    WebView2Library library;
    // Only one entry point is looked up, chosen by source: the documented export for a loader, the
    // internal one for an installed runtime. The other pointer stays null.
    if (runtime.source == "loader")
        library.withOptions =
            reinterpret_cast<void*> (GetProcAddress (module, "CreateCoreWebView2EnvironmentWithOptions"));
    else
        library.internal =
            reinterpret_cast<void*> (GetProcAddress (module, "CreateWebViewEnvironmentWithOptionsInternal"));

    // When the export is missing no library is returned, but the module stays loaded.
    if (library.withOptions == nullptr && library.internal == nullptr)
    {
        error = path.getFileName() + " has no environment entry point";
        return std::nullopt;
    }
    return library;
}

long WebView2Library::createEnvironment (const juce::File& userDataFolder, void* handler) const
{
    auto* completed = static_cast<webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*> (handler);
    const auto path = userDataFolder.getFullPathName();
    // No folder: the runtime's default beside the host's executable.
    const wchar_t* folder = path.isEmpty() ? nullptr : path.toWideCharPointer();
    // The loader's entry point is used when it is set. Otherwise internal is set, because load
    // returns a library only when one of the two was found.
    if (withOptions != nullptr)
        return reinterpret_cast<webview2::CreateEnvironmentWithOptions> (withOptions) (nullptr, folder, nullptr,
                                                                                       completed);
    // Asks to join a running browser process and names the installed kind. The options are null on
    // both paths.
    return reinterpret_cast<webview2::CreateEnvironmentInternal> (internal) (true, installedRuntimeKind, folder,
                                                                             nullptr, completed);
}

} // namespace corvo::web
