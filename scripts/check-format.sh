#!/usr/bin/env bash
# Checks that every C++ source of the tree is formatted by the house style (.clang-format at the root),
# and prints the first lines that differ for each file that is not. `--fix` formats them instead.
# The style is checked with clang-format 14 (Debian 12's): other versions place a few lines
# differently, so with another one the check is skipped (exit 77) rather than failed.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
fix=false
[ "${2:-}" = "--fix" ] && fix=true

tool=
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null 2>&1; then
    tool=$candidate
    break
  fi
done
if [ -z "$tool" ]; then
  echo "check-format: clang-format is missing: install the Debian package clang-format (scripts/install-deps.sh does)" >&2
  exit 1
fi
version=$("$tool" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
  echo "check-format: $tool is version $version; the style is checked with version 14" >&2
  exit 77
fi

cd "$root"
# The sources of the checkout (new ones not yet added included), every source below the source folders
# when this is no checkout.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | grep -v '^tests/fixtures/')
else
  mapfile -t files < <(find src tests tools bench -name '*.cpp' -o -name '*.h' | grep -v '^tests/fixtures/' | sort)
fi

bad=0
for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  if $fix; then
    "$tool" -i --style=file "$file"
    continue
  fi
  if ! differences=$("$tool" --style=file "$file" | diff -u "$file" - ); then
    bad=$((bad + 1))
    echo "check-format: $file is not formatted by .clang-format (scripts/check-format.sh . --fix formats it):"
    printf '%s\n' "$differences" | sed -n '3,20p'
  fi
done
if [ "$bad" -ne 0 ]; then
  echo "check-format: $bad of ${#files[@]} files differ from the house style" >&2
  exit 1
fi
$fix || echo "check-format: ${#files[@]} files follow the house style"
