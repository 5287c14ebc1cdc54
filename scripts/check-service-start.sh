#!/usr/bin/env bash
# Starts the installed service template under a real systemd and checks that it does its job.
# `systemd-analyze verify` and `security` only read a unit; this boots one.
#
#   scripts/check-service-start.sh BUILD_FOLDER
#
# The build is installed into a staging folder, and a container whose PID 1 is this machine's own
# systemd is booted with systemd-nspawn --volatile: this machine's /usr, an empty /etc and /var, only a
# loopback network. Bound into it: the staged install prefix, /etc/yrlmoh with a document and an env
# file (root's, readable to the service's group), and a game folder outside the unit's default whose
# server is the stand-in, so only the generator's drop-in lets the service write it. Then, as an
# administrator would:
#   systemctl start yrlmoh@demo
# and checks that the server runs, that its child runs confined as the service user, that the service
# can write where the unit says and nowhere else, that the service user cannot change its own
# configuration (a planted LD_PRELOAD never reaches a root process), that `systemctl reload` leaves the
# server running, that the first poll reaches the player history, and that `systemctl stop` ends it
# cleanly with nothing left behind.
#
# Needs root and systemd-nspawn (scripts/install-deps.sh installs systemd-container). Without them it
# skips (exit 77), except under CI, where a skip would hide a unit that never starts: there it fails.
set -euo pipefail
build=$(cd "${1:?usage: check-service-start.sh BUILD_FOLDER}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
started=$(date +%s)
say() { echo "check-service-start: [$(($(date +%s) - started)) s] $*"; }
fail() { say "FAILED: $*" >&2; exit 1; }
unavailable() {
  if [ -n "${CI:-}" ]; then fail "$* (CI must boot the unit, so this is a failure here)"; fi
  say "skipped: $*"
  exit 77
}

[ "$(id -u)" -eq 0 ] || unavailable "booting a container needs root"
for tool in systemd-nspawn nsenter setpriv unshare mountpoint; do
  command -v "$tool" >/dev/null || unavailable "$tool is missing (scripts/install-deps.sh installs it)"
done
[ -x /usr/lib/systemd/systemd ] || unavailable "this machine has no systemd to boot (package systemd)"

# What the service is given, as the README's set-up would leave it. The uid is fixed so that the
# bound folders can be given to the service user before the container exists.
service_uid=850
port=12203
password=Unit-Check-Secret-7

stage=$(mktemp -d /tmp/yrl-service-start.XXXXXX)
nsroot=
nspawn_pid=
leader() { # the container's PID 1: the child of the nspawn we started
  [ -n "$nspawn_pid" ] || return 1
  cat /proc/"$nspawn_pid"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -m1 .
}
inside() {
  local l; l=$(leader) || return 1
  nsenter -t "$l" -m -u -i -n -p -r -w env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb SYSTEMD_PAGER= SYSTEMD_COLORS=0 "$@"
}
cleanup() {
  local l
  if l=$(leader); then
    kill -s SIGRTMIN+4 "$l" 2>/dev/null || true # systemd's poweroff
    for _ in $(seq 60); do kill -0 "$nspawn_pid" 2>/dev/null || break; sleep 0.5; done
  fi
  [ -n "$nspawn_pid" ] && kill -KILL "$nspawn_pid" 2>/dev/null || true
  [ -n "$nspawn_pid" ] && wait "$nspawn_pid" 2>/dev/null || true
  [ -n "$nsroot" ] && rmdir "$nsroot" 2>/dev/null || true
  rm -rf "$stage"
}
trap cleanup EXIT

# The install, the way a package or `sudo cmake --install build` lays it out.
DESTDIR=$stage/install cmake --install "$build" >"$stage/install.log" 2>&1 || { cat "$stage/install.log" >&2; fail "cmake --install"; }
unit=$(find "$stage/install" -name 'yrlmoh@.service' -print -quit)
[ -n "$unit" ] || fail "the install put no yrlmoh@.service into the staging folder"
program=$(sed -n 's|^ExecStart=\([^ ]*/yrlmoh\) .*|\1|p' "$unit")
[ -n "$program" ] && [ -x "$stage/install$program" ] || fail "ExecStart names '$program', which was not installed"
prefix=$(dirname "$(dirname "$program")")
case $prefix in
  /usr | /) fail "the install prefix is $prefix; this check binds the staged prefix over the container's, which needs a prefix of its own such as /usr/local" ;;
esac

mkdir -p "$stage/etc" "$stage/game/main"
install -m 0755 "$build/bin/vozar_lnxded" "$stage/game/vozar_lnxded"
# A saved document: the defaults, offline, with a password of its own.
sed -e '/<key>isOnlineServer<\/key>/{n;s|<string>.*</string>|<string>0</string>|}' \
    -e '/<key>setGameSpy<\/key>/{n;s|<string>.*</string>|<string>0</string>|}' \
    -e '/<key>showInYRLServerList<\/key>/{n;s|<string>.*</string>|<string>0</string>|}' \
    -e '/<key>netPortLabel<\/key>/{n;s|<string>.*</string>|<string>'"$port"'</string>|}' \
    -e '/<key>setRconPass<\/key>/{n;s|<string>.*</string>|<string>'"$password"'</string>|}' \
    "$root/tests/fuzz/corpus/default.yrlmoh" >"$stage/etc/demo.yrlmoh"
grep -q "<string>$password</string>" "$stage/etc/demo.yrlmoh" || fail "could not write the demo document"
echo 'YRLMOH_GAME_FOLDER=/srv/other/game' >"$stage/etc/demo.env"
# The package's layout: the configuration is root's, readable to the service's group; the game folder's
# main/ is the service user's.
chown "0:$service_uid" "$stage/etc" "$stage/etc/demo.yrlmoh"; chown 0:0 "$stage/etc/demo.env"
chown "$service_uid:$service_uid" "$stage/game/main"
chmod 0750 "$stage/etc"; chmod 0640 "$stage/etc/demo.yrlmoh"; chmod 0644 "$stage/etc/demo.env"
chmod 0755 "$stage" "$stage/game"
# A library that notes who loaded it, for the attack below.
printf '%s\n' '#include <stdio.h>' '#include <unistd.h>' \
  '__attribute__((constructor)) static void note(void) { FILE *f = fopen("/var/tmp/yrl-preload-marker", "a");' \
  '  if (f) { fprintf(f, "uid=%d euid=%d\n", (int)getuid(), (int)geteuid()); fclose(f); } }' >"$stage/evil.c"
cc -shared -fPIC -o "$stage/evil.so" "$stage/evil.c" 2>"$stage/cc.log" || fail "building the attack's library: $(cat "$stage/cc.log")"
chmod 0755 "$stage/evil.so"
# The README's `useradd --system --home-dir /var/lib/yrlmoh yrlmoh`, as systemd's own first boot does it.
echo "u yrlmoh $service_uid \"yrlmoh\" /var/lib/yrlmoh" >"$stage/sysusers.conf"

# Boot. The container has only a loopback link, on which systemd-networkd-wait-online would hold
# network-online.target (which the unit waits for) for its whole two minutes, so it is masked.
# nspawn needs "/" to be a mount point and a cgroup hierarchy; in a chroot (a fresh build root)
# neither holds, so it runs in a mount namespace of its own whose root is a bind of this one.
nspawn=(systemd-nspawn --quiet --boot --directory=/ --volatile=yes --machine="yrl-check-$$" --private-network
  --register=no --keep-unit
  "--bind-ro=$stage/install$prefix:$prefix" "--bind=$stage/etc:/etc/yrlmoh" "--bind=$stage/game:/srv/other/game" "--bind-ro=$stage/evil.so:/opt/evil.so"
  "--bind-ro=$stage/sysusers.conf:/etc/sysusers.d/yrlmoh.conf"
  systemd.firstboot=off systemd.mask=systemd-networkd-wait-online.service)
if mountpoint -q /; then
  if grep -q ' /sys/fs/cgroup ' /proc/self/mountinfo; then
    "${nspawn[@]}" >"$stage/boot.log" 2>&1 </dev/null &
  else
    unshare -m sh -c 'mount -t cgroup2 cgroup2 /sys/fs/cgroup && exec "$@"' sh "${nspawn[@]}" >"$stage/boot.log" 2>&1 </dev/null &
  fi
else
  # A bind made here would reach the host if the mounts around the chroot are shared.
  grep -qE '^[^ ]+ [^ ]+ [^ ]+ [^ ]+ /proc .*shared:' /proc/self/mountinfo \
    && unavailable "in a chroot whose mounts are shared with the host, booting a container would leave mounts behind"
  nsroot=$(mktemp -d /tmp/yrl-nsroot.XXXXXX)
  unshare -m --propagation unchanged sh -c '
    nsroot=$1; shift
    mount --rbind / "$nsroot" && mount --make-rprivate "$nsroot" || exit 1
    grep -q " /sys/fs/cgroup " /proc/self/mountinfo || mount -t cgroup2 cgroup2 "$nsroot/sys/fs/cgroup" || exit 1
    exec chroot "$nsroot" "$@"' sh "$nsroot" "${nspawn[@]}" >"$stage/boot.log" 2>&1 </dev/null &
fi
nspawn_pid=$!

booted=
for _ in $(seq 120); do
  sleep 0.5
  kill -0 "$nspawn_pid" 2>/dev/null || { cat "$stage/boot.log" >&2; fail "the container did not boot"; }
  # "degraded" (a unit of this machine's own that failed in the container) exits 1, and still counts.
  state=$(inside systemctl is-system-running 2>/dev/null || true)
  case $state in running | degraded) booted=1; break ;; esac
done
[ -n "$booted" ] || { tail -n 20 "$stage/boot.log" >&2; fail "the container's systemd did not come up in 60 s"; }
say "booted a container with this machine's systemd ($(inside systemctl --version | head -n 1)); state $state"
[ "$state" = running ] || say "failed units in the container: $(inside systemctl --failed --plain --no-legend | cut -d' ' -f1 | tr '\n' ' ')"

journal() { inside journalctl --no-pager -o cat -u yrlmoh@demo 2>/dev/null || true; }
explain() { # the unit's own account of a failure
  inside systemctl status --no-pager -l yrlmoh@demo >&2 || true
  journal | tail -n 30 >&2
}

# Start, as shipped.
inside systemctl start yrlmoh@demo || { explain; fail "systemctl start yrlmoh@demo: $(journal | grep -m1 -E 'Failed|status=' || true)"; }
running=
for _ in $(seq 120); do
  journal | grep -q 'The server is running' && { running=1; break; }
  inside systemctl is-failed -q yrlmoh@demo && break
  sleep 0.5
done
[ -n "$running" ] || { explain; fail "yrlmoh@demo did not reach a running server"; }
say "yrlmoh@demo started and its server runs"

# The game server child: the service user, no privileges, a system-call filter.
main=$(inside systemctl show -p MainPID --value yrlmoh@demo)
child=$(inside sh -c "cat /proc/$main/task/*/children" | tr ' ' '\n' | grep -m1 .) || true
[ -n "$child" ] || fail "the service runs but its game server child is not there"
status=$(inside grep -E '^(Uid|NoNewPrivs|CapEff|CapBnd|Seccomp):' "/proc/$child/status")
echo "$status" | grep -qE "^Uid:\s+$service_uid\s" && echo "$status" | grep -qE '^NoNewPrivs:\s+1$' \
  && echo "$status" | grep -qE '^CapEff:\s+0+$' && echo "$status" | grep -qE '^CapBnd:\s+0+$' \
  && echo "$status" | grep -qE '^Seccomp:\s+2$' \
  || fail "the game server child is not confined: $(echo "$status" | tr '\n' ' ')"
say "the game server runs as uid $service_uid without privileges, under a system-call filter"
cfg=$stage/game/main/yrlmoh-$port.cfg
[ "$(stat -c '%u %a' "$cfg" 2>/dev/null)" = "$service_uid 600" ] \
  || fail "main/yrlmoh-$port.cfg is not there, or not the service user's with mode 0600"
inside systemctl show -p DropInPaths --value yrlmoh@demo | grep -q 'yrlmoh@demo.service.d/50-game-folder.conf' \
  || fail "no drop-in of the generator for the env file's game folder: $(inside systemctl show -p DropInPaths --value yrlmoh@demo)"
say "the generator's drop-in lets the service write the env file's game folder"

# Where the service may write: every folder or file that the service user can write inside the
# service's own mount namespace, against the README's list. /tmp, /var/tmp, /dev/shm and /dev/mqueue
# must be the service's own: a file made there is not seen outside.
# The service's own root, not its namespace's first mount: -r.
as_service() {
  inside nsenter -t "$main" -m -r -w setpriv --reuid="$service_uid" --regid="$service_uid" --clear-groups "$@"
}
writable=$(as_service find / \( -path /proc -o -path /sys \) -prune -o \( -type d -o -type f \) -writable -print 2>/dev/null || true)
allowed='^(/srv/other/game/main|/var/log/yrlmoh|/var/lib/yrlmoh|/tmp|/var/tmp|/dev/shm|/dev/mqueue)(/|$)'
extra=$(echo "$writable" | grep -vE "$allowed" || true)
[ -z "$extra" ] || fail "the service can write where the unit should not let it: $(echo "$extra" | head -n 5 | tr '\n' ' ')"
for place in /srv/other/game/main /var/log/yrlmoh /var/lib/yrlmoh; do
  echo "$writable" | grep -qx "$place" || fail "the service cannot write $place"
done
for place in /tmp /var/tmp /dev/shm; do
  as_service touch "$place/yrl-private-probe" || fail "the service cannot write its own $place"
  inside test -e "$place/yrl-private-probe" && fail "$place is shared with the rest of the system"
done
say "the service writes only its own places"

# The attack of a service user that took over the game server: plant LD_PRELOAD in its own env file,
# which systemd reads as root, and have the service start again. Inside the service and outside it, as
# the service user, the configuration cannot be changed; and no command of the unit runs as root.
for how in inside-the-service as-the-user; do
  if [ $how = inside-the-service ]; then try=(as_service); else try=(inside setpriv --reuid="$service_uid" --regid="$service_uid" --clear-groups); fi
  "${try[@]}" sh -c 'echo LD_PRELOAD=/opt/evil.so >>/etc/yrlmoh/demo.env' 2>/dev/null && fail "the service user ($how) could write its env file"
  "${try[@]}" sh -c 'echo LD_PRELOAD=/opt/evil.so >/etc/yrlmoh/planted.env' 2>/dev/null && fail "the service user ($how) could add a file to /etc/yrlmoh"
  "${try[@]}" sh -c 'echo x >>/etc/yrlmoh/demo.yrlmoh' 2>/dev/null && fail "the service user ($how) could write its document"
done
grep -q LD_PRELOAD "$stage/etc/demo.env" && fail "the env file holds LD_PRELOAD"
roots=$(inside sh -c 'cat /usr/local/lib/systemd/system/yrlmoh@.service /run/systemd/generator/yrlmoh@demo.service.d/*.conf' \
  | grep -E '^Exec[A-Za-z]*=[-@:]*[+!]' || true)
[ -z "$roots" ] || fail "the unit runs a command with privileges: $roots"
say "the service user cannot change its own configuration; no command of the unit runs as root"

# Reload: the document is read again and the server keeps running.
inside systemctl reload yrlmoh@demo || { explain; fail "systemctl reload yrlmoh@demo"; }
for _ in $(seq 60); do journal | grep -q '^yrlmoh: Reloaded ' && break; sleep 0.5; done
journal | grep -q '^yrlmoh: Reloaded ' || { explain; fail "no reload line in the journal after systemctl reload"; }
inside systemctl is-active -q yrlmoh@demo || { explain; fail "yrlmoh@demo is not active after systemctl reload"; }
[ "$(inside systemctl show -p MainPID --value yrlmoh@demo)" = "$main" ] || fail "systemctl reload started the program again"
inside kill -0 "$child" 2>/dev/null || fail "the game server is gone after systemctl reload"
say "systemctl reload re-read the document; the server kept running: $(journal | grep -m1 '^yrlmoh: Reloaded ' || true)"

# The first poll comes 30 s after the start and goes into the service user's player history.
hist=
for _ in $(seq 90); do
  out=$(inside setpriv --reuid=yrlmoh --regid=yrlmoh --clear-groups env HOME=/var/lib/yrlmoh \
    "$program" --history /etc/yrlmoh/demo.yrlmoh 2>&1 || true)
  if echo "$out" | grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} +[0-9]+ +[0-9]+ '; then hist=1; break; fi
  sleep 1
done
[ -n "$hist" ] || fail "no poll in the service's player history: $(echo "$out" | tail -n 1)"
inside test -s /var/log/yrlmoh/demo.log || fail "no log in /var/log/yrlmoh/demo.log"
say "the first poll is in the player history; the log is written"

# Stop: through the quit flow, nothing left running, the configuration file removed. Then a start again
# and a restart: the library planted above never ran as root.
inside systemctl stop yrlmoh@demo || fail "systemctl stop yrlmoh@demo"
inside systemctl is-failed -q yrlmoh@demo && { explain; fail "yrlmoh@demo is failed after systemctl stop"; }
inside pgrep -x vozar_lnxded >/dev/null && fail "a game server still runs after systemctl stop"
[ ! -e "$cfg" ] || fail "main/yrlmoh-$port.cfg is still there after the stop"
journal | grep -q '^yrlmoh: The server has quit' || { journal | tail -n 10 >&2; fail "the server did not end through its quit flow"; }
inside systemctl start yrlmoh@demo || { explain; fail "systemctl start yrlmoh@demo, the second time"; }
inside systemctl restart yrlmoh@demo || { explain; fail "systemctl restart yrlmoh@demo"; }
inside grep -q 'uid=0\|euid=0' /var/tmp/yrl-preload-marker 2>/dev/null && fail "the planted library ran as root"
inside systemctl stop yrlmoh@demo || fail "systemctl stop yrlmoh@demo, the second time"
denials=$(journal | grep -iE 'denied|not permitted|SIGSYS|Read-only file system' || true)
[ -z "$denials" ] || fail "denials in the journal: $(echo "$denials" | head -n 3 | tr '\n' ' ')"
say "passed: yrlmoh@demo started, ran confined, wrote its history and stopped cleanly under systemd $(inside systemctl --version | head -n 1 | cut -d' ' -f2)"
