#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (the fuzz run has its own script).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "${YRL_BUILD_DIR:-$root/build}"
ctest --output-on-failure -LE fuzz -j2
