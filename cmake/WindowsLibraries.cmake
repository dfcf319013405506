# The libraries of the Windows build, under the target names the Linux build gets from pkg-config, so
# source/CMakeLists.txt links the same names on both. FFTW (single precision) and expat are the static
# libraries scripts/build-windows.sh builds from Debian's source packages (found through
# CMAKE_PREFIX_PATH); the audio codecs are not used by the Windows plug-in.

# Every executable and module carries its C and C++ runtimes: it imports system DLLs only.
add_link_options(-static)
# JUCE's larger translation units pass the 2^15 sections a COFF object holds by default.
add_compile_options(-Wa,-mbig-obj)

# Only in the prefixes given: the build machine's own FFTW and expat are Linux libraries.
set(SORREL_WIN_PREFIXES "" CACHE STRING "Prefixes of the MinGW builds of FFTW and expat (scripts/build-windows.sh)")
set(prefix_search PATHS ${SORREL_WIN_PREFIXES} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(SORREL_WIN_FFTW_INCLUDE fftw3.h PATH_SUFFIXES include ${prefix_search} REQUIRED)
find_library(SORREL_WIN_FFTW3F NAMES fftw3f PATH_SUFFIXES lib ${prefix_search} REQUIRED)
find_path(SORREL_WIN_EXPAT_INCLUDE expat.h PATH_SUFFIXES include ${prefix_search} REQUIRED)
find_library(SORREL_WIN_EXPAT NAMES expat PATH_SUFFIXES lib ${prefix_search} REQUIRED)

find_path(SORREL_WIN_JPEG_INCLUDE jpeglib.h PATH_SUFFIXES include ${prefix_search} REQUIRED)
find_library(SORREL_WIN_JPEG NAMES jpeg PATH_SUFFIXES lib ${prefix_search} REQUIRED)
find_path(SORREL_WIN_PNG_INCLUDE png.h PATH_SUFFIXES include ${prefix_search} REQUIRED)
find_library(SORREL_WIN_PNG NAMES png16 png PATH_SUFFIXES lib ${prefix_search} REQUIRED)
# zlib is MinGW's own (libz-mingw-w64-dev).
find_library(SORREL_WIN_ZLIB NAMES z REQUIRED)

# Debian's JUCE takes zlib, libpng and libjpeg from the system (its bundled copies are removed).
target_include_directories(juce_graphics INTERFACE "${SORREL_WIN_JPEG_INCLUDE}" "${SORREL_WIN_PNG_INCLUDE}")
target_link_libraries(juce_graphics INTERFACE "${SORREL_WIN_PNG}" "${SORREL_WIN_JPEG}" "${SORREL_WIN_ZLIB}")
target_link_libraries(juce_core INTERFACE "${SORREL_WIN_ZLIB}")

add_library(PkgConfig::SORREL_FFTW3F INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::SORREL_FFTW3F INTERFACE "${SORREL_WIN_FFTW_INCLUDE}")
target_link_libraries(PkgConfig::SORREL_FFTW3F INTERFACE "${SORREL_WIN_FFTW3F}")

add_library(PkgConfig::SORREL_EXPAT INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::SORREL_EXPAT INTERFACE "${SORREL_WIN_EXPAT_INCLUDE}")
target_link_libraries(PkgConfig::SORREL_EXPAT INTERFACE "${SORREL_WIN_EXPAT}")
# Without it expat's header declares its functions as imported from a DLL.
target_compile_definitions(PkgConfig::SORREL_EXPAT INTERFACE XML_STATIC)

add_library(PkgConfig::SORREL_CODECS INTERFACE IMPORTED GLOBAL)

# GoogleTest cross-built from Debian's sources (googletest), under the names FindGTest gives on Linux.
if(SORREL_BUILD_TESTS)
    set(SORREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian: googletest)")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory("${SORREL_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
    # googletest names them itself from 1.12 on.
    if(NOT TARGET GTest::gtest)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
endif()
