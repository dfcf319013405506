# sorrel_host_juce: a second build of the JUCE modules, configured as a plug-in host (VST3 and LV2
# hosting on, no plug-in client). sorrel_core cannot serve here: it is compiled as the plug-in's shared
# code, without hosting. Anything that loads the built bundles (the host tests, sorrel-bench) links
# sorrel::host_juce, so these modules are compiled once per build tree.

if(TARGET sorrel_host_juce)
    return()
endif()

add_library(sorrel_host_juce STATIC)

# Sets the generated-sources folder and links the image libraries Debian's JUCE expects.
_juce_initialise_target(sorrel_host_juce VERSION ${PROJECT_VERSION} PRODUCT_NAME "Sorrel Host")

# The Windows build hosts the VST3 alone: its plug-in is no LV2.
if(SORREL_WINDOWS)
    set(SORREL_HOST_LV2 0)
else()
    set(SORREL_HOST_LV2 1)
endif()

target_compile_definitions(sorrel_host_juce
    PUBLIC
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=${SORREL_HOST_LV2}
        JUCE_STANDALONE_APPLICATION=1
        # A test drives the message loop for a moment while it waits for a plug-in's asynchronous
        # reports (latency changes, parameter echoes): MessageManager::runDispatchLoopUntil.
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        # juce_dsp pulls in juce_audio_formats; a host has no use for the codecs, so it needs no
        # FLAC or Ogg Vorbis libraries.
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_link_libraries(sorrel_host_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags)

# What a consumer needs to include JUCE with exactly the macro settings the library was compiled with.
add_library(sorrel_host_juce_api INTERFACE)
target_include_directories(sorrel_host_juce_api INTERFACE $<TARGET_PROPERTY:sorrel_host_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(sorrel_host_juce_api INTERFACE $<TARGET_PROPERTY:sorrel_host_juce,COMPILE_DEFINITIONS>)
target_link_libraries(sorrel_host_juce_api INTERFACE sorrel_host_juce)
add_library(sorrel::host_juce ALIAS sorrel_host_juce_api)
