# AddressSanitizer and UndefinedBehaviorSanitizer over the code this project writes: the plug-in, its
# helper, the tools and the tests. Set through the global flags so that every target, and the checks
# that read CMAKE_CXX_FLAGS (the real-time tests leave themselves out, since their allocator
# replacements cannot share a process with ASan's), sees them. JUCE's module sources are compiled
# without instrumentation and at -O1 (sorrel_plain_framework_sources, called once every target
# exists): the framework is not what these suites test, and instrumenting its large unity files
# took half of this tree's build. Its allocations still go through ASan's allocator, so leaks,
# double frees and our code's overflows into its buffers are still caught.
#
# The plug-in modules are linked without their symbols for the sanitizer runtimes: those come from
# the executable that loads them (the host tests, the standalone, JUCE's LV2 Turtle writer), which
# are all linked with the runtimes. Any UB report ends the process, so a test with one fails.

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The sanitizer build needs clang (configure with CC=clang CXX=clang++)")
endif()

set(SORREL_SANITIZE_ALL ON)
# Two of UBSan's checks are left out, for what the framework's bundled third-party code does on
# purpose: "function" (the LV2 libraries call C callbacks through pointer types that differ only in
# their pointee types) and "shift-base" (the FLAC writer shifts negative samples left, which C++20
# defines and every compiler here does as expected). Our code has neither.
set(sorrel_sanitizer_flags "-fsanitize=address,undefined -fno-sanitize=function,shift-base -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
string(APPEND CMAKE_C_FLAGS " ${sorrel_sanitizer_flags}")
string(APPEND CMAKE_CXX_FLAGS " ${sorrel_sanitizer_flags}")
foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS " -fsanitize=address,undefined")
endforeach()

# JUCE's module sources (each module's top-level .cpp files, which the module targets add to whatever
# links them), plain and at -O1 in every folder of the build: source file properties are per folder.
# Frame pointers stay, so that the allocation stacks LeakSanitizer matches its suppressions against
# still pass through the framework's functions.
function(sorrel_plain_framework_sources)
    file(GLOB juce_sources "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.mm")
    set(folders "${PROJECT_SOURCE_DIR}")
    set(index 0)
    list(LENGTH folders count)
    while(index LESS count)
        list(GET folders ${index} folder)
        get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${children})
        list(LENGTH folders count)
        math(EXPR index "${index} + 1")
    endwhile()
    set_source_files_properties(${juce_sources} DIRECTORY ${folders}
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all;-O1;-fno-omit-frame-pointer")
endfunction()
