#!/usr/bin/env bash
# The bash completion of yrlmoh, with bash-completion's helpers loaded (as on a desktop) and without them.
#   completion.sh COMPLETION_FILE
set -u
script=$(realpath "$1")
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/docs/sub folder" "$work/game"
touch "$work/docs/one.yrlmoh" "$work/docs/two words.yrlmoh" "$work/docs/notes.txt" "$work/docs/sub folder/three.yrlmoh" \
  "$work/docs/Server [EU].yrlmoh" "$work/docs/Server E.yrlmoh"
failures=0

# complete MODE LINE EXPECTED...: completes the last word of LINE (a trailing space starts a new word) and
# compares the sorted offers with EXPECTED.
complete_case() {
  local mode=$1 line=$2; shift 2
  local expected got
  expected=$(printf '%s\n' "$@" | sort)
  got=$(cd "$work/docs" && MODE=$mode LINE=$line SCRIPT=$script bash --norc --noprofile -c '
    if [ "$MODE" = library ]; then
      [ -r /usr/share/bash-completion/bash_completion ] || { echo "SKIP"; exit 0; }
      . /usr/share/bash-completion/bash_completion
    fi
    # a user'"'"'s globbing options must not change what is offered
    shopt -s nullglob
    . "$SCRIPT"
    # split the line the way readline does: blanks, and "=" as a word of its own
    COMP_LINE=$LINE; COMP_POINT=${#LINE}
    read -r -a COMP_WORDS <<<"${LINE//=/ = }"
    [[ $LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
    _yrlmoh yrlmoh "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' | grep . | sort)
  [ "$got" = SKIP ] && { echo "skipped ($mode): bash-completion is not installed"; return; }
  if [ "$got" != "$expected" ]; then
    echo "FAIL ($mode) '$line': expected [$(echo $expected)], got [$(echo $got)]"
    failures=$((failures + 1))
  fi
}

for mode in plain library; do
  # options
  complete_case $mode 'yrlmoh --hi' --history=
  complete_case $mode 'yrlmoh --hel' --help --help-all
  complete_case $mode 'yrlmoh --headless --re' --restart-on-crash
  # documents and folders, never other files
  complete_case $mode 'yrlmoh ' one.yrlmoh 'two words.yrlmoh' 'Server [EU].yrlmoh' 'Server E.yrlmoh' 'sub folder'
  complete_case $mode 'yrlmoh Ser' 'Server [EU].yrlmoh' 'Server E.yrlmoh'
  complete_case $mode 'yrlmoh --headless t' 'two words.yrlmoh'
  complete_case $mode 'yrlmoh --history ' one.yrlmoh 'two words.yrlmoh' 'Server [EU].yrlmoh' 'Server E.yrlmoh' 'sub folder'
  complete_case $mode 'yrlmoh --history=o' one.yrlmoh
  # the spans of --since, in both spellings
  complete_case $mode 'yrlmoh --history one.yrlmoh --since ' 30m 1h 6h 12h 24h 2d 7d 14d 4w 12w
  complete_case $mode 'yrlmoh --history one.yrlmoh --since 1' 1h 12h 14d 12w
  complete_case $mode 'yrlmoh --history one.yrlmoh --since=2' 24h 2d
  # folders for the game folder, any file for the log
  complete_case $mode 'yrlmoh --game-folder ' 'sub folder'
  complete_case $mode 'yrlmoh --log n' notes.txt
  # nothing to offer for a host
  complete_case $mode 'yrlmoh --connect '
done
[ $failures -eq 0 ] && echo "completion: all cases passed"
exit $((failures > 0))
