#!/usr/bin/env bash
# Installs what is missing, builds, and starts yrlmoh on a demo game folder whose dedicated server is
# our stand-in. The demo keeps its own settings below build/demo, so your real settings stay untouched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --demo
# Only what the demo runs: the program, the stand-in server and the fallback archive lister. The test
# command builds the rest into the same folder later, without building these again.
"$root/scripts/build.sh" -- yrlmoh standin_server yrl_unzip
build=${YRL_BUILD_DIR:-$root/build}
demo=$build/demo
game=$demo/game

mkdir -p "$game/main" "$demo/config/yrlmoh" "$demo/pk3src/maps/dm" "$demo/pk3src/maps/obj"
install -m 0755 "$build/bin/vozar_lnxded" "$game/vozar_lnxded"
# A small add-on archive with a few maps, and a game archive that discovery must leave alone.
for m in dm/stalingrad dm/bridge_night obj/v2_rocket; do
  printf 'demo map %s\n' "$m" > "$demo/pk3src/maps/$m.bsp"
done
(cd "$demo/pk3src" && rm -f "$game/main/user-demo-maps.pk3" && zip -qr "$game/main/user-demo-maps.pk3" maps)
(cd "$demo/pk3src" && rm -f "$game/main/pak0.pk3" && zip -qr "$game/main/pak0.pk3" maps)

conf=$demo/config/yrlmoh/yrlmoh.conf
if [ ! -f "$conf" ]; then
  printf '[General]\ngameAppPath=%s\nautoUpdateCheck=0\n' "$game" > "$conf"
fi

# A second stand-in plays a server on another host, for Server > Connect to a Server. It listens on
# 127.0.0.1 only and goes away with the demo. Its console input is a pipe this script holds open, so
# no helper process is left behind when it ends.
remote_port=12300
remote_password=demo-remote-console
console=$demo/remote-console.fifo
rm -f "$console"
mkfifo -m 0600 "$console"
"$build/bin/vozar_lnxded" "+set net_port $remote_port" "+set rconPassword $remote_password" \
  "+set sv_hostname Demo Remote" "+map dm/mohdm6" <"$console" >"$demo/remote-server.log" 2>&1 &
remote_pid=$!
exec 3>"$console"
trap 'kill "$remote_pid" 2>/dev/null || true; exec 3>&-; rm -f "$console"' EXIT

echo "Demo game folder: $game"
cat <<GUIDE
Settings folder: $demo/config/yrlmoh, player history in $demo/state/yrlmoh, map cache in $demo/cache/yrlmoh
(your own are not touched)
Launch starts the stand-in server in the demo game folder, with four simulated players.
The first player table appears about 30 s after the server is up; the console shows its output at once.
Server > Connect to a Server: host 127.0.0.1, port $remote_port, password $remote_password plays a server elsewhere.
To stop: Quit in the server window, then quit the program (or press Ctrl-C here, which does both).
GUIDE
export XDG_CONFIG_HOME=$demo/config
# The demo's player history and map cache, beside its settings rather than in yours.
export XDG_STATE_HOME=$demo/state
export XDG_CACHE_HOME=$demo/cache
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting the program under Xvfb (xvfb-run)." >&2
  xvfb-run -a "$build/bin/yrlmoh" "$@"
else
  "$build/bin/yrlmoh" "$@"
fi
