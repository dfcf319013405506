# Compile through ccache when it is installed. Build trees that sit at the same depth below the
# project root share cached objects: scripts/env.sh sets CCACHE_BASEDIR and CCACHE_NOHASHDIR.
find_program(SORREL_CCACHE ccache)
if(SORREL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${SORREL_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${SORREL_CCACHE}")
endif()
