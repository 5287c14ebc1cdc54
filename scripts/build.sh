#!/usr/bin/env bash
# Configures and builds yrlmoh into ./build (or $YRL_BUILD_DIR). Extra arguments after `--` name the
# targets to build (all of them when none are given); arguments before it go to the configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${YRL_BUILD_DIR:-$root/build}
configure_args=() targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
  configure_args+=("$1"); shift
done

# The configure step is quiet when it works; when it fails, its whole output is shown, since that
# names what is missing.
mkdir -p "$build"
log=$build/configure.log
if ! cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure_args[@]}" >"$log" 2>&1; then
  cat "$log" >&2
  echo >&2
  echo "build.sh: configuring failed (the lines above say why; the log is $log)." >&2
  echo "build.sh: scripts/install-deps.sh installs every package yrlmoh needs." >&2
  exit 1
fi
target_args=()
for t in "${targets[@]}"; do target_args+=(--target "$t"); done
cmake --build "$build" -j"$(nproc)" "${target_args[@]}"
