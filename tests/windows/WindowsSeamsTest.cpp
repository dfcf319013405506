// The Windows platform seams, in process under Wine: the browser-arguments variable through the Win32
// environment calls, the WebView2 runtime lookup (a loader beside the module, the Evergreen runtime's
// per-user registry key) and the page view's failure when no runtime is there.

#include "editor/ScopedBrowserArguments.h"
#include "editor/UserDataFolder.h"
#include "editor/web/WebView2PageView.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>

namespace
{
using corvo::ScopedBrowserArguments;

const std::wstring variable = juce::String (ScopedBrowserArguments::variableName).toWideCharPointer();
const std::wstring expectedArguments = L"--no-proxy-server --host-resolver-rules=\"MAP juce.backend 127.0.0.1\"";

/** The variable's value through the Win32 call the runtime itself reads it with; nothing when absent. */
std::optional<std::wstring> readVariable()
{
    wchar_t buffer[512];
    SetLastError (ERROR_SUCCESS);
    const auto length = GetEnvironmentVariableW (variable.c_str(), buffer, 512);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return std::nullopt;
    return std::wstring (buffer, length);
}

TEST (WindowsBrowserArguments, ExtendsTheVariableAndPutsItBackOrRemovesIt)
{
    SetEnvironmentVariableW (variable.c_str(), nullptr);
    {
        const ScopedBrowserArguments arguments;
        EXPECT_EQ (readVariable(), expectedArguments);
    }
    EXPECT_EQ (readVariable(), std::nullopt);

    SetEnvironmentVariableW (variable.c_str(), L"--lang=de");
    {
        const ScopedBrowserArguments arguments;
        EXPECT_EQ (readVariable(), L"--lang=de " + expectedArguments);
    }
    EXPECT_EQ (readVariable(), L"--lang=de");
    SetEnvironmentVariableW (variable.c_str(), nullptr);
}

/** The per-user key of the Evergreen runtime, set for the duration of a test and removed after. */
class PerUserRuntimeKey
{
public:
    explicit PerUserRuntimeKey (const wchar_t* version)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW (HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS)
        {
            RegSetValueExW (key, L"pv", 0, REG_SZ, reinterpret_cast<const BYTE*> (version),
                            (DWORD) ((wcslen (version) + 1) * sizeof (wchar_t)));
            RegCloseKey (key);
        }
    }

    ~PerUserRuntimeKey() { RegDeleteKeyW (HKEY_CURRENT_USER, path); }

private:
    static constexpr const wchar_t* path =
        L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
};

TEST (WebView2Runtime, FoundBesideTheModuleOrByItsRegistryKeyElseNot)
{
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());

    // A fresh Wine prefix has no runtime installed.
    EXPECT_FALSE (corvo::web::findWebView2Runtime (folder).has_value());

    {
        // "0.0.0.0" is how an uninstalled runtime leaves its key.
        const PerUserRuntimeKey uninstalled (L"0.0.0.0");
        EXPECT_FALSE (corvo::web::findWebView2Runtime (folder).has_value());
    }
    {
        const PerUserRuntimeKey installed (L"120.0.2210.91");
        const auto runtime = corvo::web::findWebView2Runtime (folder);
        ASSERT_TRUE (runtime.has_value());
        EXPECT_EQ (runtime->source, "per-user");
        EXPECT_EQ (runtime->version, "120.0.2210.91");
    }

    const auto loader = folder.getChildFile ("WebView2Loader.dll");
    ASSERT_TRUE (loader.replaceWithText ("not a library"));
    const auto runtime = corvo::web::findWebView2Runtime (folder);
    ASSERT_TRUE (runtime.has_value());
    EXPECT_EQ (runtime->source, "loader");
    EXPECT_EQ (runtime->loader, loader);
    folder.deleteRecursively();
}

TEST (WebView2PageView, WithoutARuntimeTheBrowserShowsWhyTheViewCouldNotStart)
{
    corvo::web::WebBrowserComponent browser (corvo::web::WebBrowserComponent::Options {});
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (browser.getFailureReason().isEmpty() && juce::Time::getMillisecondCounter() < deadline)
    {
        // The framework posts its messages to a window of its own: a Win32 message pump delivers them
        // (the library is built without modal loops, so runDispatchLoopUntil is not there).
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        Sleep (10);
    }

    EXPECT_EQ (browser.getFailureReason(), "no WebView2 runtime is installed (Microsoft Edge WebView2 Runtime)");
}

TEST (EditorUserDataFolder, IsUnderTheRoamingApplicationData)
{
    wchar_t appData[MAX_PATH];
    const auto length = GetEnvironmentVariableW (L"APPDATA", appData, MAX_PATH);
    ASSERT_GT (length, 0u);
    const auto folder = corvo::editorUserDataFolder();
    EXPECT_EQ (folder, juce::File (juce::String (appData)).getChildFile ("SorrelEQ").getChildFile ("WebView2-v2"));
    EXPECT_TRUE (folder.isDirectory());
}
} // namespace
