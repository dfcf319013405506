#!/usr/bin/env bash
# Installs the Debian packages a role needs, then the page's npm packages. Usage:
#   scripts/setup.sh build   what building the plug-ins and sorrel-render needs (packages-build.txt)
#   scripts/setup.sh [test]  that and the test stack (packages-test.txt): hosts, browsers, sanitizers
# Idempotent: packages that are already installed are skipped, and apt-get update runs at most once,
# only when something is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

role="${1:-test}"
case "$role" in
    build) lists=("$here/packages-build.txt") ;;
    test) lists=("$here/packages-build.txt" "$here/packages-test.txt") ;;
    *)
        echo "setup: unknown role '$role' (build or test)" >&2
        exit 2
        ;;
esac

mapfile -t wanted < <(cat "${lists[@]}" | grep -vE '^\s*(#|$)')
missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done

if [ "${#missing[@]}" -eq 0 ]; then
    echo "setup: all ${#wanted[@]} packages for the $role role present"
else
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

    echo "setup: installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's npm packages, exactly as web/package-lock.json pins them. Reinstalled only when the lock
# file is newer than what node_modules holds.
web="$here/../web"
if [ ! -f "$web/node_modules/.package-lock.json" ] || [ "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]; then
    echo "setup: npm ci in web/"
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
fi
