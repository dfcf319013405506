# Sourced by the build scripts. Build trees at the same depth below the project root share ccache
# entries: paths are made relative to the root and the working directory is left out of the hash.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export SORREL_JOBS="${SORREL_JOBS:-$(nproc)}"
