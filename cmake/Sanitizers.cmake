# AddressSanitizer and UndefinedBehaviorSanitizer over everything this tree compiles: JUCE's modules,
# the plug-in, its helper, the tools and the tests. Set through the global flags so that every
# target, and the checks that read CMAKE_CXX_FLAGS (the real-time tests leave themselves out, since
# their allocator replacements cannot share a process with ASan's), sees them.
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
