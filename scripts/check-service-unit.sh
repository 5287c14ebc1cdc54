#!/usr/bin/env bash
# Checks the installed service template: it is installed into a staging folder, the program's path in
# it is pointed at the staged program, and systemd's own checks run on one instance of it. `verify`
# must pass, and `security` must rate the exposure at most 3.0 ("OK").
#   scripts/check-service-unit.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "${1:?usage: check-service-unit.sh BUILD_FOLDER}" && pwd)
if ! command -v systemd-analyze >/dev/null; then
  echo "check-service-unit: systemd-analyze is missing (Debian package 'systemd'; scripts/install-deps.sh installs it)" >&2
  exit 1
fi
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" >/dev/null

unit=$(find "$stage" -name 'yrlmoh@.service' -print -quit)
[ -n "$unit" ] || { echo "check-service-unit: the install put no yrlmoh@.service into $stage" >&2; exit 1; }
program=$(sed -n 's|^ExecStart=\([^ ]*/yrlmoh\) .*|\1|p' "$unit")
[ -n "$program" ] && [ -x "$stage$program" ] || { echo "check-service-unit: ExecStart names '$program', which was not installed" >&2; exit 1; }

# The unit names the program where this install put it, also under a prefix chosen at install time.
other=$stage/other-prefix
cmake --install "$build" --prefix "$other" >/dev/null
other_unit=$(find "$other" -name 'yrlmoh@.service' -print -quit)
other_program=$(sed -n 's|^ExecStart=\([^ ]*/yrlmoh\) .*|\1|p' "$other_unit")
[ "$other_program" = "$other/bin/yrlmoh" ] || {
  echo "check-service-unit: installed with --prefix $other, the unit names '$other_program' instead of $other/bin/yrlmoh" >&2
  exit 1
}

# A path that the sandbox needs must exist when systemd sets the sandbox up, for every command of the
# unit, ExecStartPre= included. Below a folder that systemd itself makes empty at the start nothing
# exists yet, so such a path needs the "-" that makes it optional.
made_empty=$(sed -nE 's/^(RuntimeDirectory|StateDirectory|CacheDirectory|LogsDirectory)=(.*)/\1 \2/p' "$unit" |
  while read -r kind dirs; do
    case $kind in
      RuntimeDirectory) base=/run ;; StateDirectory) base=/var/lib ;; CacheDirectory) base=/var/cache ;; LogsDirectory) base=/var/log ;;
    esac
    for d in $dirs; do echo "$base/$d"; done
  done)
for entry in $(sed -nE 's/^(ReadWritePaths|ReadOnlyPaths|InaccessiblePaths|ExecPaths|NoExecPaths)=//p' "$unit"); do
  case $entry in -* | +*) continue ;; esac
  for dir in $made_empty; do
    case $entry in
      "$dir"/*) echo "check-service-unit: '$entry' lies in $dir, which systemd makes empty at every start: the start fails unless it is written '-$entry'" >&2; exit 1 ;;
    esac
  done
done

# One instance, with the staged program in place of the installed path.
instance=$stage/yrlmoh@check.service
sed "s|$program|$stage$program|g" "$unit" >"$instance"
# Documentation= names the manual page, which verify looks up with man: the staged one must be it.
command -v man >/dev/null || { echo "check-service-unit: man is missing (Debian package 'man-db'; scripts/install-deps.sh installs it)" >&2; exit 1; }
page=$(find "$stage" -path '*/man1/yrlmoh.1.gz' -print -quit)
[ -n "$page" ] || { echo "check-service-unit: the install put no manual page yrlmoh.1.gz into $stage" >&2; exit 1; }
MANPATH=$(dirname "$(dirname "$page")") systemd-analyze verify "$instance"
echo "check-service-unit: systemd-analyze verify passed"

exposure=$(systemd-analyze security --offline=true "$instance" 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p')
[ -n "$exposure" ] || { echo "check-service-unit: systemd-analyze security gave no rating" >&2; exit 1; }
echo "check-service-unit: exposure $exposure (at most 3.0 allowed)"
awk -v e="$exposure" 'BEGIN { exit !(e <= 3.0) }' || {
  systemd-analyze security --offline=true "$instance" >&2 || true
  echo "check-service-unit: the unit grants too much" >&2
  exit 1
}
