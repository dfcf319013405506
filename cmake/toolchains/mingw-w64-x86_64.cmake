# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (GCC, posix thread model: std::thread and
# std::mutex need it; the win32 model has neither).
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# Libraries are linked statically (see CMakeLists.txt: the static-only library search has to be set
# after project(), where CMake resets it), so a module imports only system DLLs.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SORREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SORREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SORREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SORREL_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${SORREL_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${SORREL_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")
set(PKG_CONFIG_EXECUTABLE ${SORREL_MINGW_TRIPLE}-pkg-config CACHE FILEPATH "pkg-config for the target")

# Headers and libraries come from the MinGW tree and the prefixes named in CMAKE_PREFIX_PATH; build
# tools (juceaide, python, node) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${SORREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# CMake packages from the target tree only; JUCE is named by JUCE_DIR below.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine runs what the tests cross-build (CTest and try_run use this).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Debian's JUCE package (juce-modules-source) keeps its CMake files under the build machine's
# multiarch folder, which the re-rooted search above would not look in.
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "Debian's JUCE CMake package")
