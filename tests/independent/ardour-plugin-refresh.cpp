// Preloaded into the DAW's headless Lua interpreter by the export test. That interpreter never scans
// for plug-ins, so it knows no VST3 at all; the DAW's own plug-in manager finds ours once its refresh
// has run. This library runs that refresh (scanning, and caching the result under $HOME) the first
// time a script lists the plug-ins, then hands over to the DAW's own list function.
//
// Only the DAW's exported C++ symbols are used, resolved at run time, so nothing of the DAW is needed
// to build this. Itanium C++ ABI on x86-64: a member function takes `this` first; a function that
// returns a class by value takes the address to build it at first and returns that address.

#include <dlfcn.h>

namespace
{
using ListPlugins = void* (*) (void*);
using PluginManagerInstance = void* (*) ();
using PluginManagerRefresh = void (*) (void* manager, bool cacheOnly);

constexpr const char* listPluginsSymbol = "_ZN6ARDOUR6LuaAPI12list_pluginsB5cxx11Ev";
constexpr const char* instanceSymbol = "_ZN6ARDOUR13PluginManager8instanceEv";
constexpr const char* refreshSymbol = "_ZN6ARDOUR13PluginManager7refreshEb";

bool refreshed = false;
} // namespace

/** ARDOUR::LuaAPI::list_plugins(): refreshes the plug-in manager once, then lists as the DAW does. */
extern "C" __attribute__ ((visibility ("default"))) void* _ZN6ARDOUR6LuaAPI12list_pluginsB5cxx11Ev (void* result)
{
    if (! refreshed)
    {
        refreshed = true;
        const auto instance = reinterpret_cast<PluginManagerInstance> (dlsym (RTLD_DEFAULT, instanceSymbol));
        const auto refresh = reinterpret_cast<PluginManagerRefresh> (dlsym (RTLD_DEFAULT, refreshSymbol));
        if (instance != nullptr && refresh != nullptr)
            refresh (instance(), false);
    }

    const auto next = reinterpret_cast<ListPlugins> (dlsym (RTLD_NEXT, listPluginsSymbol));
    return next (result);
}
