#!/usr/bin/env bash
# Installs the Debian package in a fresh, minimal Debian 12 root (debootstrap) and checks what an
# administrator gets: apt pulls in every dependency; `yrlmoh --version` and `--help` work; a headless run
# against the stand-in server polls it once, as the service user the package created; `man yrlmoh`
# renders; the desktop's MIME and application caches learn the document type (the caches' own triggers);
# and `apt-get remove` leaves no file of the package behind.
#
#   scripts/check-deb.sh [DEB]      (default: build-deb/yrlmoh_*.deb from scripts/build-deb.sh)
#
# Needs root (chroot, mounts) and debootstrap. The first run makes the root and keeps a pristine copy in
# /tmp/yrlmoh-deb-root.tar; then a run takes about 75 s, most of it apt and the wait for the first poll.
# Log: /tmp/check-deb.log.
set -u
cd "$(dirname "$0")/.."
DEB=$(realpath "${1:-$(ls build-deb/yrlmoh_*.deb 2>/dev/null | head -n 1)}" 2>/dev/null)
[ -f "$DEB" ] || { echo "no package: run scripts/build-deb.sh first, or name the .deb"; exit 2; }
STANDIN=$(dirname "$DEB")/bin/vozar_lnxded
[ -x "$STANDIN" ] || STANDIN=build/bin/vozar_lnxded
[ -x "$STANDIN" ] || { echo "no stand-in server (bin/vozar_lnxded) beside the package or in build/"; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root"; exit 2; }
ROOT=/tmp/yrlmoh-deb-root; TAR=/tmp/yrlmoh-deb-root.tar; LOG=/tmp/check-deb.log
: >"$LOG"
start=$(date +%s)
step() { echo "== $*" >>"$LOG"; }
fail() { echo "package check: FAILED: $* (log: $LOG)"; exit 1; }
in_root() { chroot "$ROOT" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }
cleanup() {
  for p in /proc/[0-9]*; do [ "$(readlink "$p/root" 2>/dev/null)" = "$ROOT" ] && kill -KILL "${p#/proc/}" 2>/dev/null; done
  for m in dev/pts dev proc sys; do umount -l "$ROOT/$m" 2>/dev/null; done
}
trap cleanup EXIT

command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >>"$LOG" 2>&1 || fail "cannot install debootstrap"
mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
[ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null)
# One check at a time: a second one would unmount and delete the first one's root.
exec 9>/tmp/yrlmoh-deb-root.lock
flock -n 9 || { echo "another package check is running"; exit 2; }
cleanup
# Never remove below a mount that is still there (the host's /dev, /proc or /sys).
if findmnt -R "$ROOT" >/dev/null 2>&1 || grep -q " $ROOT/" /proc/mounts; then fail "$ROOT still has mounts"; fi
rm -rf --one-file-system "$ROOT"; mkdir -p "$ROOT"
if [ ! -f "$TAR" ]; then
  step "debootstrap"
  debootstrap --variant=minbase bookworm "$ROOT" "$mirror" >>"$LOG" 2>&1 || fail "debootstrap"
  # written under another name first, so an interrupted run never leaves a cut-off copy for later runs
  tar -C "$ROOT" -cf "$TAR.part" . && mv "$TAR.part" "$TAR" || fail "keeping the root in $TAR"
else
  tar -C "$ROOT" -xf "$TAR" || { rm -f "$TAR"; fail "unpacking $TAR (removed; the next run makes a new root)"; }
fi
# Debian 12's own archive, whatever the host runs.
security=$(sed -n 's|^URIs: \(.*debian-security.*\)|\1|p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
cat >"$ROOT/etc/apt/sources.list.d/debian.sources" <<SOURCES
Types: deb
URIs: $mirror
Suites: bookworm bookworm-updates
Components: main

Types: deb
URIs: ${security:-http://deb.debian.org/debian-security}
Suites: bookworm-security
Components: main
SOURCES
cp /etc/resolv.conf "$ROOT/etc/resolv.conf" 2>/dev/null
mount -t proc proc "$ROOT/proc"
# A slave copy of /dev: unmounting it at the end must never reach the host's /dev/pts.
mount --rbind /dev "$ROOT/dev" && mount --make-rslave "$ROOT/dev"
mount -t sysfs sys "$ROOT/sys"

# What the check itself needs (not the package): the manual reader, and the desktop's caches whose
# triggers the package relies on.
step "apt-get install man-db shared-mime-info desktop-file-utils"
in_root sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends man-db shared-mime-info desktop-file-utils' \
  >>"$LOG" 2>&1 || fail "installing the check's own tools"

# 1. apt-get install ./yrlmoh_*.deb: its Depends alone must be enough, so recommendations stay out.
cp "$DEB" "$ROOT/tmp/"
step "apt-get install ./$(basename "$DEB")"
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$DEB")" >>"$LOG" 2>&1 || fail "apt-get install of the package"
in_root dpkg -L yrlmoh >"$ROOT/tmp/yrlmoh.files" || fail "dpkg -L yrlmoh"
cp "$ROOT/tmp/yrlmoh.files" /tmp/check-deb-files.txt
in_root getent passwd yrlmoh >>"$LOG" || fail "the package made no system user yrlmoh"
[ "$(in_root stat -c '%U:%G %a' /etc/yrlmoh)" = "root:yrlmoh 750" ] || fail "/etc/yrlmoh is not root's, readable to the service's group"
[ -x "$ROOT/lib/systemd/system-generators/yrlmoh-service-generator" ] || fail "the package has no game-folder generator"
[ "$(in_root stat -c '%U' /var/lib/yrlmoh)" = yrlmoh ] || fail "the service user has no home of its own"

unit=$ROOT/lib/systemd/system/yrlmoh@.service
grep -q '^ExecStart=/usr/bin/yrlmoh --headless ' "$unit" || fail "the installed service template does not run /usr/bin/yrlmoh"
grep -q '^User=yrlmoh$' "$unit" || fail "the installed service template does not run as the user yrlmoh"

# 2. --version and --help.
step "yrlmoh --version / --help"
version=$(in_root yrlmoh --version 2>&1) || fail "yrlmoh --version: $version"
echo "$version" >>"$LOG"
[[ $version == "yrlmoh $(dpkg-deb -f "$DEB" Version)" ]] || fail "yrlmoh --version says \"$version\""
in_root yrlmoh --help >"$ROOT/tmp/help.txt" 2>&1 || fail "yrlmoh --help"
grep -q -- '--headless' "$ROOT/tmp/help.txt" || fail "--help does not list --headless"

# 3. A headless run of a document as the service user, against the stand-in, until the first poll is in
# the player history (the first poll comes 30 s after the start).
step "headless run"
install -d -m 0755 "$ROOT/srv/game/main"
install -m 0755 "$STANDIN" "$ROOT/srv/game/vozar_lnxded"
python3 - tests/fuzz/corpus/default.yrlmoh "$ROOT/etc/yrlmoh/check.yrlmoh" <<'PY' >>"$LOG" 2>&1 || fail "writing the document"
import sys, plistlib
d = plistlib.loads(open(sys.argv[1], 'rb').read())
d.update(serverName="Package Check", isOnlineServer="0", setGameSpy="0", showInYRLServerList="0",
         setRconPass="Package-Check-Secret-7", netPortLabel="12207")
open(sys.argv[2], "wb").write(plistlib.dumps(d))
PY
in_root sh -c 'chown root:yrlmoh /etc/yrlmoh/check.yrlmoh && chmod 0640 /etc/yrlmoh/check.yrlmoh && chown yrlmoh: /srv/game/main'
as_yrlmoh=(runuser -u yrlmoh -- env HOME=/var/lib/yrlmoh)
uid=$(in_root id -u yrlmoh)
in_root "${as_yrlmoh[@]}" yrlmoh --headless /etc/yrlmoh/check.yrlmoh --service --game-folder /srv/game \
  >"$ROOT/tmp/headless.out" 2>&1 &
job=$!
program() { pgrep -u "$uid" -f '^yrlmoh --headless /etc/yrlmoh/check.yrlmoh'; }
polled=
for _ in $(seq 90); do
  sleep 1
  out=$(in_root "${as_yrlmoh[@]}" yrlmoh --history /etc/yrlmoh/check.yrlmoh 2>&1)
  if echo "$out" | grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} +[0-9]+ +[0-9]+ '; then polled=1; break; fi
  kill -0 "$job" 2>/dev/null || break
done
echo "$out" >>"$LOG"
[ -n "$polled" ] || { cat "$ROOT/tmp/headless.out" >>"$LOG"; fail "the headless run did not poll the server: $(tail -n 3 "$ROOT/tmp/headless.out" | tr '\n' ' ')"; }
# SIGTERM goes to the program itself (not to runuser, which would end it by force after 2 s): it quits
# the server the way the quit action does and leaves with status 0.
pid=$(program | head -n 1)
[ -n "$pid" ] || fail "the headless run is not there to stop"
kill -TERM "$pid"
for _ in $(seq 60); do kill -0 "$job" 2>/dev/null || break; sleep 1; done
kill -0 "$job" 2>/dev/null && fail "the headless run did not end within 60 s of SIGTERM"
wait "$job"; status=$?
cat "$ROOT/tmp/headless.out" >>"$LOG"
[ "$status" -eq 0 ] || fail "the headless run ended with status $status after SIGTERM"
pgrep -f /srv/game/vozar_lnxded >/dev/null && fail "the game server still runs after the headless run ended"

# 4. The manual page.
step "man yrlmoh"
in_root sh -c 'MANWIDTH=80 man yrlmoh 2>&1' >"$ROOT/tmp/man.txt" || fail "man yrlmoh"
for section in SYNOPSIS OPTIONS "HEADLESS COMMANDS" "EXIT STATUS" FILES; do
  grep -q "^$section" "$ROOT/tmp/man.txt" || fail "the manual page has no $section"
done
in_root sh -c 'LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings yrlmoh 2>&1 >/dev/null' | grep . >>"$LOG" && fail "man --warnings complains"

# 5. The caches' triggers ran: the document type and the program that opens it are known.
step "MIME and desktop caches"
[ -f "$ROOT/usr/share/mime/application/x-yrlmoh.xml" ] || fail "the MIME database does not know application/x-yrlmoh"
grep -q '^application/x-yrlmoh=yrlmoh.desktop' "$ROOT/usr/share/applications/mimeinfo.cache" \
  || fail "the desktop cache does not open .yrlmoh documents with yrlmoh.desktop"

# 6. apt-get remove: no file of the package stays; the administrator's documents and the user do.
step "apt-get remove yrlmoh"
in_root apt-get remove -y -q yrlmoh >>"$LOG" 2>&1 || fail "apt-get remove"
left=()
while read -r path; do
  [ -z "$path" ] || [ "$path" = /. ] && continue
  if [ -L "$ROOT$path" ] && [ -d "$ROOT$path" ]; then
    continue # /lib -> usr/lib of the merged /usr: the base system's, not the package's
  elif [ -d "$ROOT$path" ]; then
    # a folder stays only when another package or the administrator still has something in it
    [ -z "$(ls -A "$ROOT$path")" ] && left+=("$path (empty folder)")
  elif [ -e "$ROOT$path" ] || [ -L "$ROOT$path" ]; then
    left+=("$path")
  fi
done <"$ROOT/tmp/yrlmoh.files"
[ ${#left[@]} -eq 0 ] || fail "apt-get remove left behind: ${left[*]}"
[ ! -e "$ROOT/usr/share/mime/application/x-yrlmoh.xml" ] || fail "the MIME database still knows application/x-yrlmoh"
[ -f "$ROOT/etc/yrlmoh/check.yrlmoh" ] || fail "apt-get remove took the administrator's document"
in_root getent passwd yrlmoh >/dev/null || fail "apt-get remove took the system user"

# 7. Installed again over what the first install left (the user, /etc/yrlmoh with a document), here in
# the layout of the versions that gave the folder to the service user: the install gives it to root.
# Then purged: the administrator's document and the user stay, the package's files go.
step "apt-get install again over the service-owned layout, then apt-get purge"
printf 'YRLMOH_GAME_FOLDER=/srv/game\n' >"$ROOT/etc/yrlmoh/check.env"
in_root sh -c 'chown -R yrlmoh:yrlmoh /etc/yrlmoh && chmod 0700 /etc/yrlmoh && chmod 0600 /etc/yrlmoh/check.yrlmoh /etc/yrlmoh/check.env'
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$DEB")" >"$ROOT/tmp/reinstall.out" 2>&1 || { cat "$ROOT/tmp/reinstall.out" >>"$LOG"; fail "installing the package a second time"; }
cat "$ROOT/tmp/reinstall.out" >>"$LOG"
for expect in "/etc/yrlmoh root:yrlmoh 750" "/etc/yrlmoh/check.yrlmoh root:yrlmoh 640" "/etc/yrlmoh/check.env root:root 644"; do
  set -- $expect
  [ "$(in_root stat -c '%U:%G %a' "$1")" = "$2 $3" ] || fail "after the upgrade $1 is $(in_root stat -c '%U:%G %a' "$1"), not $2 $3"
  grep -q "yrlmoh: $1 now belongs to $2" "$ROOT/tmp/reinstall.out" || fail "the install did not name $1 among the files it changed"
done
in_root apt-get purge -y -q yrlmoh >>"$LOG" 2>&1 || fail "apt-get purge"
[ -f "$ROOT/etc/yrlmoh/check.yrlmoh" ] || fail "apt-get purge took the administrator's document"
[ ! -e "$ROOT/usr/bin/yrlmoh" ] || fail "apt-get purge left /usr/bin/yrlmoh"
in_root dpkg -s yrlmoh >/dev/null 2>&1 && fail "dpkg still knows yrlmoh after the purge"

files=$(grep -c . /tmp/check-deb-files.txt)
echo "package check: passed in $(( $(date +%s) - start ))s: $(basename "$DEB") installed with its dependencies, --version, --help, one headless poll and a clean SIGTERM, man, caches; remove left none of its $files paths; the reinstall over the service-owned layout gave /etc/yrlmoh to root; purge kept the administrator's document"
