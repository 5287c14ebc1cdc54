#!/usr/bin/env bash
# Installs what building, running, testing and benchmarking yrlmoh needs on Debian 12. Safe to run
# again: it only calls apt-get when a package is missing. `--fuzz` adds clang for scripts/run-fuzz.sh;
# `--package` adds what scripts/build-deb.sh and scripts/check-deb.sh need; `--demo` installs only what
# building and running the program needs, so a first try starts sooner.
#
# Packages are installed without their recommendations, the way a minimal machine gets them, so every
# package the build or a test needs is named here, even where another one usually pulls it in.
set -euo pipefail

packages=(
  # compiler and build
  build-essential cmake pkg-config
  # Qt 6: headers and tools (moc, uic), the platform plugins (offscreen for the tests, xcb for the
  # window), the icns image plugin, and the OpenGL headers Qt's CMake files look for
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-image-formats-plugins libgl-dev
  # the player-history chart (Qt Charts' CMake files require Qt OpenGL's), and the SQLite driver of
  # Qt SQL that keeps the history
  qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite
  # settings documents: libplist++'s .pc file requires the C library's
  libplist++-dev libplist-dev
  # the fallback archive lister, the artwork tool's GIF encoder, the benchmarks
  libzip-dev libgif-dev libbenchmark-dev
  # run time: archive listing, the demo's add-on archive, the start-up benchmark (time, bc, pkill)
  unzip zip time bc procps
  # the service unit's checks (systemd-analyze), its start under a real systemd (systemd-nspawn) and
  # its confined test run (setpriv, unshare, mount)
  systemd systemd-container util-linux mount
  # the notification tests' own session bus (dbus-run-session)
  dbus-daemon
  # saved remote-console passwords: QtKeychain, and libsecret, which it loads at run time to reach the
  # desktop's secret store (QtKeychain's package does not depend on it)
  qtkeychain-qt6-dev libsecret-1-0
  # the password tests' own throwaway keyring on their own bus (tests/common/with-keyring.sh waits for
  # it with dbus-send)
  gnome-keyring dbus-bin
  # a host name with several addresses for the remote console's test (nss_wrapper's hosts file)
  libnss-wrapper
  # the demo without a display, and a font for every window
  xvfb xauth fonts-dejavu-core
  # the time zones the schedules follow (and their tests read)
  tzdata
  # the scheduled restart's end-to-end tests set the program's wall clock with libfaketime
  faketime
  # the house style's check (scripts/check-format.sh)
  clang-format
  # the translations (lupdate, lrelease and their CMake files) and the manual page made from --help
  qt6-l10n-tools qt6-tools-dev help2man
  # the checks of the desktop entry, the AppStream entry and the bash completion, and the manual reader
  # the service unit's check uses to find the page its Documentation= names
  desktop-file-utils appstream bash-completion man-db
)
# Needed by the tests and the benchmarks only.
test_only=(desktop-file-utils appstream bash-completion man-db clang-format libbenchmark-dev time bc procps systemd systemd-container util-linux mount dbus-daemon libnss-wrapper gnome-keyring dbus-bin faketime)
case "${1:-}" in
  --fuzz) packages+=(clang libclang-rt-14-dev) ;;
  # scripts/build-deb.sh and scripts/check-deb.sh: dpkg-shlibdeps and dpkg-buildflags, lintian, and
  # debootstrap for the fresh root the package is tried in
  --package) packages+=(dpkg-dev lintian debootstrap python3) ;;
  --demo)
    kept=()
    for p in "${packages[@]}"; do
      [[ " ${test_only[*]} " == *" $p "* ]] || kept+=("$p")
    done
    packages=("${kept[@]}")
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
