#!/usr/bin/env bash
# Start-up cost of yrlmoh against a bare Qt Widgets window: start with no document, sit idle 3 s, SIGTERM.
# Prints CPU seconds (user + sys) and peak RSS of each, and the ratios.
set -euo pipefail
bin=${1:?usage: run.sh BUILD_BIN_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/yrlmoh" "$work/game/main"
install -m 0755 "$bin/vozar_lnxded" "$work/game/vozar_lnxded"
printf '[General]\ngameAppPath=%s\nautoUpdateCheck=0\n' "$work/game" > "$work/config/yrlmoh/yrlmoh.conf"
export XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

measure() { # name, program
  local out=$work/$1.time
  /usr/bin/time -v -o "$out" "$2" >/dev/null 2>&1 &
  local timer=$!
  sleep 3
  pkill -TERM -P "$timer" || true
  wait "$timer" || true
  local user sys rss
  user=$(awk -F': ' '/User time/ {print $2}' "$out")
  sys=$(awk -F': ' '/System time/ {print $2}' "$out")
  rss=$(awk -F': ' '/Maximum resident/ {print $2}' "$out")
  echo "$1 $(echo "$user + $sys" | bc -l) $rss"
}

runs=${RUNS:-3}
for i in $(seq "$runs"); do
  measure yrlmoh "$bin/yrlmoh"
  measure bare "$bin/bench_barewindow"
done | awk -v runs="$runs" '
  { cpu[$1] += $2; rss[$1] += $3 }
  END {
    printf "start-up (mean of %d runs, idle 3 s, SIGTERM):\n", runs
    for (p in cpu) printf "  %-8s cpu %.3f s  peak RSS %.1f MiB\n", p, cpu[p] / runs, rss[p] / runs / 1024
    printf "  ratio    cpu %.2f  peak RSS %.2f  (target <= 1.3)\n", cpu["yrlmoh"] / cpu["bare"], rss["yrlmoh"] / rss["bare"]
  }'
