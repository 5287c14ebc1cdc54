#!/usr/bin/env bash
# The files the desktop and the package managers read: the desktop entry, the AppStream entry (offline
# validation, as software centres' build tools do it), and the release the package and the AppStream
# entry name, which must be the program's own version.
#   desktop-files.sh SOURCE_DIR VERSION
set -u
src=$1 version=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for tool in desktop-file-validate appstreamcli; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is missing: run scripts/install-deps.sh"; exit 1; }
done
out=$(desktop-file-validate "$src/resources/yrlmoh.desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net --pedantic "$src/resources/org.example.yrlmoh.metainfo.xml" 2>&1) \
  || fail "appstreamcli validate: $out"

# The newest release comes first in both.
appstream_version=$(grep -m1 -o '<release version="[^"]*"' "$src/resources/org.example.yrlmoh.metainfo.xml" | cut -d'"' -f2)
[ "$appstream_version" = "$version" ] || fail "the AppStream entry's newest release is $appstream_version, the program is $version"
changelog_version=$(head -n 1 "$src/packaging/changelog" | sed -n 's/^yrlmoh (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the package changelog's newest entry is $changelog_version, the program is $version"
# The AppStream entry launches the desktop entry that is installed.
grep -q '<launchable type="desktop-id">yrlmoh.desktop</launchable>' "$src/resources/org.example.yrlmoh.metainfo.xml" \
  || fail "the AppStream entry does not launch yrlmoh.desktop"

[ $failures -eq 0 ] && echo "desktop files: valid, version $version"
exit $((failures > 0))
