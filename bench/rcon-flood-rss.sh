#!/usr/bin/env bash
# Peak memory of the headless remote session, `yrlmoh --connect`, while the stand-in server streams 60 KB
# "print" datagrams at it without pause for 25 s (the flood starts with the session's first rcon).
#
#   bench/rcon-flood-rss.sh [path/to/yrlmoh]
#
# The first argument measures another build (an older one, say); the default is build/bin/yrlmoh. The stand-in
# is always build/bin/vozar_lnxded of this tree (YRL_STANDIN overrides it). Everything stays on the loopback.
# A client whose memory passes 2 GB, or a machine left with less than 2 GB available, is stopped early and the
# figure reached so far is printed with the time it took.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
yrlmoh=${1:-$root/build/bin/yrlmoh}
standin=${YRL_STANDIN:-$root/build/bin/vozar_lnxded}
seconds=25
flood_bytes=60000
limit_kb=$((2 * 1024 * 1024))
low_memory_kb=$((2 * 1024 * 1024))

for program in "$yrlmoh" "$standin"; do
  if [ ! -x "$program" ]; then
    echo "rcon-flood-rss: $program is missing; build it first" >&2
    exit 2
  fi
done

work=$(mktemp -d)
standin_pid=
client_pid=
cleanup() {
  # Only the two processes this script started, by their ids.
  for pid in "$client_pid" "$standin_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
    fi
  done
  for pid in "$client_pid" "$standin_pid"; do
    if [ -n "$pid" ]; then
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

field_kb() { # field_kb FILE NAME: the number of a "Name:  N kB" line, 0 when missing
  local value
  value=$(awk -v name="$2:" '$1 == name { print $2; exit }' "$1" 2>/dev/null) || value=
  echo "${value:-0}"
}

password=flood-$$-$RANDOM
(umask 077 && printf '%s\n' "$password" >"$work/rcon")
mkdir -p "$work/game" "$work/home"

# A port nobody holds: the stand-in says "no remote console" when its port is taken, and we try another.
port=
for _ in 1 2 3 4 5 6 7 8; do
  candidate=$((20000 + RANDOM % 40000))
  : >"$work/standin.err"
  (cd "$work/game" && exec env STANDIN_RCON_FLOOD_BYTES=$flood_bytes STANDIN_RCON_RATE_MS=0 "$standin" \
    +set rconPassword "$password" +set net_ip 127.0.0.1 +set net_port "$candidate" +map dm/mohdm1 \
    </dev/null >/dev/null 2>"$work/standin.err") &
  standin_pid=$!
  for _ in $(seq 100); do
    grep -q "remote console" "$work/standin.err" && break
    sleep 0.05
  done
  if grep -q "remote console on UDP" "$work/standin.err"; then
    port=$candidate
    break
  fi
  kill -TERM "$standin_pid" 2>/dev/null || true
  wait "$standin_pid" 2>/dev/null || true
  standin_pid=
done
if [ -z "$port" ]; then
  echo "rcon-flood-rss: the stand-in found no free UDP port" >&2
  exit 1
fi

HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
  XDG_STATE_HOME=$work/home/.local/state XDG_CACHE_HOME=$work/home/.cache QT_QPA_PLATFORM=offscreen \
  "$yrlmoh" --connect "127.0.0.1:$port" --rcon-password-file "$work/rcon" --log "$work/connect.log" \
  </dev/null >/dev/null 2>"$work/connect.err" &
client_pid=$!

status=/proc/$client_pid/status
started=$SECONDS
stopped_early=
while [ $((SECONDS - started)) -lt "$seconds" ]; do
  sleep 1
  if ! kill -0 "$client_pid" 2>/dev/null; then
    echo "rcon-flood-rss: yrlmoh --connect ended by itself after $((SECONDS - started)) s:" >&2
    tail -n 5 "$work/connect.err" "$work/connect.log" >&2 2>/dev/null || true
    exit 1
  fi
  rss=$(field_kb "$status" VmRSS)
  available=$(field_kb /proc/meminfo MemAvailable)
  if [ "$rss" -gt "$limit_kb" ] || [ "$available" -lt "$low_memory_kb" ]; then
    stopped_early=$((SECONDS - started))
    break
  fi
done

peak_kb=$(field_kb "$status" VmHWM)
kill -TERM "$client_pid" 2>/dev/null || true
wait "$client_pid" 2>/dev/null || true
client_pid=

peak_mb=$(((peak_kb + 512) / 1024))
if [ -n "$stopped_early" ]; then
  echo "peak RSS of --connect under a 60 KB stream for 25 s: $peak_mb MB (stopped early, after $stopped_early s)"
else
  echo "peak RSS of --connect under a 60 KB stream for 25 s: $peak_mb MB"
fi
