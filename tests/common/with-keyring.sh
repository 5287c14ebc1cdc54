#!/bin/sh
# with-keyring.sh FOLDER COMMAND [ARGUMENT...]
# Runs COMMAND inside a session bus of its own, with a throwaway GNOME Keyring on it that offers the
# Secret Service with its login keyring unlocked. The keyring lives in FOLDER (made afresh), the
# command's HOME and XDG_DATA_HOME point there, and no display is reachable, so neither a developer's
# keyring nor a prompt on their screen is ever touched. Exits with COMMAND's status.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: with-keyring.sh FOLDER COMMAND [ARGUMENT...]" >&2
  exit 2
fi
for need in dbus-run-session:dbus-daemon dbus-send:dbus-bin gnome-keyring-daemon:gnome-keyring; do
  if ! command -v "${need%%:*}" >/dev/null 2>&1; then
    echo "with-keyring.sh: ${need%%:*} is missing: install the Debian package ${need#*:} (scripts/install-deps.sh does)" >&2
    exit 1
  fi
done

folder=$1
shift
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
# A fresh keyring each run; only what this script made is removed.
rm -rf "$folder/home" "$folder/data" "$folder/keyring.log"
mkdir -p "$folder/home" "$folder/data"
# The keyring's control socket goes here; a socket's path is limited to about 100 bytes, so it is short.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/yrl-keyring.XXXXXX")
trap 'rm -rf "$runtime"' EXIT

export HOME="$folder/home" XDG_DATA_HOME="$folder/data" XDG_RUNTIME_DIR="$runtime"
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL DBUS_SESSION_BUS_ADDRESS

# What the command prints goes through a file, and the bus with whatever it starts on demand gets none
# of this script's output: a service the bus started that lingers a moment after the command has ended
# must not hold the output open (a test runner would wait for it).
output="$runtime/output"
status=0
dbus-run-session -- sh -c '
  log=$1
  exec >"$2" 2>&1
  shift 2
  # Only the keyring has to know its password.
  od -An -tx1 -N16 /dev/urandom | tr -d " \n" \
    | gnome-keyring-daemon --daemonize --unlock --components=secrets >"$log" 2>&1 || {
    echo "with-keyring.sh: gnome-keyring-daemon did not start:" >&2
    cat "$log" >&2
    exit 1
  }
  # It takes its name on the bus a little after it returns; a call before that would start a second
  # daemon through D-Bus activation, without the unlocked keyring.
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
      echo "with-keyring.sh: gnome-keyring-daemon never offered the Secret Service on the bus:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
  # Tests check this against their bus before they keep anything, so they never run on a real keyring.
  export YRL_THROWAWAY_KEYRING_BUS="$DBUS_SESSION_BUS_ADDRESS"
  exec "$@"
' with-keyring "$folder/keyring.log" "$output" "$@" </dev/null >/dev/null 2>&1 || status=$?
cat "$output" 2>/dev/null || true
# The keyring daemon leaves by itself once its bus is gone.
exit "$status"
