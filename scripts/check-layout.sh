#!/usr/bin/env bash
# Checks the direction of the dependencies between the source folders: the core includes only its own
# headers and nothing of Qt's GUI or widget modules; the headless front end includes only its own and
# the core's. A quoted include must resolve, beside the including file or from the folder's root, to a
# file inside the allowed folders. Prints every breach and fails when there is one.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
src=$root/src

qt_include=$(pkg-config --variable=includedir Qt6Core 2>/dev/null || true)
[ -n "$qt_include" ] || qt_include=/usr/include/x86_64-linux-gnu/qt6
gui_modules=()
for module in QtGui QtWidgets; do
  [ -d "$qt_include/$module" ] && gui_modules+=("$qt_include/$module")
done
if [ ${#gui_modules[@]} -ne 2 ]; then
  echo "check-layout: Qt's QtGui and QtWidgets headers were not found under $qt_include" >&2
  exit 2
fi

breaches=0
checked=0
# check FOLDER ALLOWED_ROOT... : every file below FOLDER may include only files below the allowed roots.
check() {
  local folder=$1; shift
  local roots=("$@")
  local file line name target resolved ok r
  while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    while IFS= read -r line; do
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        name=${BASH_REMATCH[1]}
        resolved=
        for target in "$(dirname "$file")/$name" "${roots[@]/%//$name}"; do
          if [ -f "$target" ]; then resolved=$(realpath "$target"); break; fi
        done
        # Generated files (moc output) are not in the source tree.
        [[ $name == *.moc || $name == moc_* ]] && continue
        ok=0
        if [ -n "$resolved" ]; then
          for r in "${roots[@]}"; do
            [[ $resolved == "$(realpath "$r")"/* ]] && ok=1
          done
        fi
        if [ $ok -eq 0 ]; then
          echo "${file#"$root"/}: includes \"$name\", which is not in ${roots[*]#"$root"/}"
          breaches=$((breaches + 1))
        fi
      elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        name=${BASH_REMATCH[1]}
        for r in "${gui_modules[@]}"; do
          if [ -f "$r/$name" ] || [ -f "$r/${name#*/}" ] && [[ $name != Qt*/* || $name == "$(basename "$r")"/* ]]; then
            echo "${file#"$root"/}: includes <$name> of $(basename "$r")"
            breaches=$((breaches + 1))
          fi
        done
      fi
    done <"$file"
  done < <(find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
}

check "$src/core" "$src/core"
check "$src/headless" "$src/headless" "$src/core"

if [ $checked -eq 0 ]; then
  echo "check-layout: no sources found under $src" >&2
  exit 2
fi
if [ $breaches -gt 0 ]; then
  echo "check-layout: $breaches include(s) cross a folder boundary." >&2
  exit 1
fi
echo "check-layout: $checked files of the core and the headless front end include nothing of a front end or of Qt's GUI."
