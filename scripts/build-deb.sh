#!/usr/bin/env bash
# Builds the Debian package yrlmoh_VERSION_ARCH.deb into build-deb/ and checks it with lintian.
#   scripts/build-deb.sh            (after scripts/install-deps.sh)
# Install it with:  sudo apt-get install ./build-deb/yrlmoh_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-deb
# Debian's compiler and linker flags, with every hardening option (fortify, stack protector, relro, now,
# PIE), as packages built by dpkg-buildpackage get them, given to every configure of the folder.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# CMake reads no CPPFLAGS: the preprocessor's part (_FORTIFY_SOURCE) goes with the compiler's flags.
export CXXFLAGS="$CPPFLAGS $CXXFLAGS" CFLAGS="$CPPFLAGS $CFLAGS"
# Installed for /usr like every Debian package; the service template goes where Debian 12 keeps units.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DYRL_SYSTEMD_UNIT_DIR=/lib/systemd/system -DYRL_SYSTEMD_GENERATOR_DIR=/lib/systemd/system-generators -DYRL_BUILD_TESTS=OFF -DYRL_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && rm -f yrlmoh_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/yrlmoh_*.deb)
echo "Built $deb"
if command -v lintian >/dev/null; then
  # It lists every warning; the build fails on errors only.
  lintian --fail-on error --tag-display-limit 0 "$deb"
fi
