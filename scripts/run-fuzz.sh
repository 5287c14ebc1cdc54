#!/bin/sh
# Builds the fuzz targets with clang, libFuzzer and AddressSanitizer in a build folder of their own and
# runs them for their bounded time (ctest label "fuzz"). A crash fails the run and leaves the input in
# <build>/tests/fuzz/artifacts/.
# Usage: scripts/run-fuzz.sh [build-folder]      (default: build-fuzz in the source folder)
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-"$source_dir/build-fuzz"}
"$source_dir/scripts/install-deps.sh" --fuzz

# The compiler is fixed when a build folder is first configured; a folder set up with gcc cannot be reused.
cache="$build_dir/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang' "$cache"; then
    echo "run-fuzz.sh: $build_dir was configured with another compiler; use a new build folder" >&2
    exit 1
fi

CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build_dir" -DYRL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --target fuzz_settingsdocument -j2
cd "$build_dir"
status=0
ctest -L fuzz --output-on-failure || status=$?

# libFuzzer's own summary: how many inputs ran, and which inputs made it fail.
grep -E '^Done [0-9]+ runs|^stat::number_of_executed_units' Testing/Temporary/LastTest.log || true
grep -E 'Test unit written to' Testing/Temporary/LastTest.log || true
exit $status
