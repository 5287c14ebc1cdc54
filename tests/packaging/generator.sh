#!/usr/bin/env bash
# The service's generator: which env files it takes, and the drop-ins it writes from them. It runs as root
# at boot, so it must take only files that root alone can change.
#   tests/packaging/generator.sh GENERATOR
set -euo pipefail
generator=${1:?usage: generator.sh GENERATOR}
fail() { echo "service_generator: FAILED: $*" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "service_generator: skipped: giving files to root and others needs root"
  exit 77
fi
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
conf=$work/etc; out=$work/out
mkdir -p "$conf" "$out"; chmod 0750 "$conf"
other=4711
env_file() { # NAME CONTENTS OWNER MODE
  printf '%s\n' "$2" >"$conf/$1.env"; chown "$3" "$conf/$1.env"; chmod "$4" "$conf/$1.env"
}
env_file plain 'YRLMOH_GAME_FOLDER=/srv/mohaa/second' 0:0 0644
env_file quoted $'# a comment\nYRLMOH_GAME_FOLDER="/srv/my games/third/"' 0:0 0644
env_file last $'YRLMOH_GAME_FOLDER=/srv/first\nYRLMOH_GAME_FOLDER=\'/srv/last\'' 0:0 0640
env_file servicesown 'YRLMOH_GAME_FOLDER=/' "$other:$other" 0644
env_file groupwrites 'YRLMOH_GAME_FOLDER=/' "0:$other" 0664
env_file spaced '  YRLMOH_GAME_FOLDER = /srv/spaced  ' 0:0 0644
env_file relative 'YRLMOH_GAME_FOLDER=srv/game' 0:0 0644
env_file specifier 'YRLMOH_GAME_FOLDER=/srv/%i' 0:0 0644
env_file nofolder 'OTHER=1' 0:0 0644
ln -s "$conf/plain.env" "$conf/linked.env"

YRLMOH_GENERATOR_CONF=$conf "$generator" "$out" "$out" "$out" 2>"$work/said"
dropin() { cat "$out/yrlmoh@$1.service.d/50-game-folder.conf" 2>/dev/null | grep '^ReadWritePaths=' || true; }
[ "$(dropin plain)" = 'ReadWritePaths="-/srv/mohaa/second/main"' ] || fail "plain: $(dropin plain)"
[ "$(dropin quoted)" = 'ReadWritePaths="-/srv/my games/third/main"' ] || fail "quoted: $(dropin quoted)"
[ "$(dropin last)" = 'ReadWritePaths="-/srv/last/main"' ] || fail "last: $(dropin last)"
[ "$(dropin spaced)" = 'ReadWritePaths="-/srv/spaced/main"' ] || fail "spaced: $(dropin spaced)"
for refused in servicesown groupwrites relative specifier nofolder linked; do
  [ ! -e "$out/yrlmoh@$refused.service.d" ] || fail "$refused.env got a drop-in: $(dropin "$refused")"
done
for said in servicesown.env groupwrites.env "absolute path" "cannot carry" linked.env; do
  grep -q "$said" "$work/said" || fail "nothing said about $said: $(cat "$work/said")"
done
# A folder the service user could write: nothing is taken from it at all.
rm -rf "$out"; mkdir "$out"; chown "$other" "$conf"
YRLMOH_GENERATOR_CONF=$conf "$generator" "$out" "$out" "$out" 2>"$work/said"
[ -z "$(ls -A "$out")" ] || fail "a drop-in came from a folder the service user owns"
grep -q "must belong to root" "$work/said" || fail "nothing said about the folder: $(cat "$work/said")"
# systemd itself reads the drop-ins the way they were meant.
if command -v systemd-analyze >/dev/null; then
  chown 0 "$conf"; rm -rf "$out"; mkdir "$out"
  YRLMOH_GENERATOR_CONF=$conf "$generator" "$out" "$out" "$out" 2>/dev/null
  unit=$work/units/yrlmoh@quoted.service
  mkdir -p "$work/units"
  printf '[Service]\nExecStart=/bin/true\n' >"$unit"
  cp -r "$out/yrlmoh@quoted.service.d" "$work/units/"
  systemd-analyze verify "$unit" 2>"$work/verify" || fail "systemd-analyze verify: $(cat "$work/verify")"
fi
echo "service_generator: passed"
