#!/usr/bin/env bash
# Bundles the page into one self-contained index.html. Usage: scripts/bundle-web.sh [OUTPUT]
# (default build/web/index.html). Needs web/node_modules (scripts/setup.sh runs npm ci there).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build/web/index.html}"
if [ ! -d "$root/web/node_modules/esbuild" ]; then
    echo "bundle-web: web/node_modules is missing; run scripts/setup.sh" >&2
    exit 1
fi
node "$root/web/bundle.mjs" "$out"
