#!/usr/bin/env bash
# Before and after in one run: builds this year tool against an earlier commit (default: the one before
# the history's year of fixes) and against this checkout, and runs both on years written the same way.
# Usage: bench/history-year/compare.sh [COMMIT] [SCREENSHOT-DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
commit=${1:-3c202b8}
shots=${2:-}
work=$(mktemp -d)
trap 'git -C "$root" worktree remove --force "$work/before" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

git -C "$root" worktree add --detach "$work/before" "$commit" >/dev/null 2>&1
mkdir -p "$work/before/bench/history-year"
cp "$root"/bench/history-year/CMakeLists.txt "$root"/bench/history-year/historyyear.cpp "$work/before/bench/history-year/"
for side in before after; do
  src=$root
  [ "$side" = before ] && src=$work/before
  cmake -S "$src" -B "$work/build-$side" -DCMAKE_BUILD_TYPE=Release -DYRL_BUILD_BENCH=ON -DYRL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$work/build-$side" -j"$(nproc)" --target bench_history_year >/dev/null
done
for side in before after; do
  echo "=== $side ($([ "$side" = before ] && echo "$commit" || git -C "$root" rev-parse --short HEAD))"
  args=(--folder "$work/year-$side")
  [ -n "$shots" ] && args+=(--screenshots "$shots/$side")
  "$work/build-$side/bin/bench_history_year" "${args[@]}" 2>&1 | grep -v -e '^qt\.' -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR'
done
