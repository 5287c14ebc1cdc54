#!/usr/bin/env bash
# Builds the benchmarks and prints their figures. Takes several minutes (the idle measurement alone is 120 s,
# the watch of 200 servers 125 s, a year of history about a minute, the window's responsiveness about 75 s).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${YRL_BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DYRL_BUILD_BENCH=ON -DYRL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
bin=$build/bin
for b in "$bin"/bench_statuspoll "$bin"/bench_badge; do
  [ -x "$b" ] && "$b" --benchmark_min_time=0.5
done
[ -x "$bin/bench_discovery" ] && "$bin/bench_discovery"
[ -x "$bin/bench_consoleflood" ] && "$bin/bench_consoleflood"
[ -x "$bin/bench_remotepoll" ] && "$bin/bench_remotepoll"
[ -x "$bin/bench_statusmany" ] && "$bin/bench_statusmany"
[ -x "$bin/bench_watchmany" ] && "$bin/bench_watchmany" "${WATCH_SECONDS:-120}"
[ -x "$bin/bench_watchmany" ] && "$bin/bench_watchmany" "${WATCH_SECONDS:-120}" 200 --window
[ -x "$bin/bench_history" ] && "$bin/bench_history"
[ -x "$bin/bench_history_year" ] && "$bin/bench_history_year"
[ -x "$bin/bench_responsiveness" ] && "$bin/bench_responsiveness"
"$root/bench/startup/run.sh" "$bin"
"$bin/bench_idlesupervision" "${IDLE_SECONDS:-120}"
