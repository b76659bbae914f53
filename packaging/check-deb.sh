#!/usr/bin/env bash
# The ecosystem's own checks on a built package: lintian on the .deb (its overrides travel in
# the package, each with its reason), appstreamcli on the metainfo and desktop-file-validate on
# the desktop entry, both as the package holds them. Warnings fail as errors do.
#   packaging/check-deb.sh <package.deb>
set -euo pipefail
deb=${1:?usage: packaging/check-deb.sh <package.deb>}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"

# lintian says once that it runs as root; that is how the tests run.
lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)
echo "check-deb: lintian clean"

shopt -s nullglob
metainfo=("$tree"/usr/share/metainfo/*.metainfo.xml)
entries=("$tree"/usr/share/applications/*.desktop)
((${#metainfo[@]} == 1)) || { echo "check-deb: expected one metainfo file, found ${#metainfo[@]}" >&2; exit 1; }
((${#entries[@]} == 1)) || { echo "check-deb: expected one desktop entry, found ${#entries[@]}" >&2; exit 1; }
appstreamcli validate --no-net "${metainfo[0]}"

# desktop-file-validate fails only on errors; its warnings fail here too. Hints stay hints: the
# entry names two main categories on purpose, as the program is both.
out=$(desktop-file-validate "${entries[0]}") || { echo "$out" >&2; exit 1; }
if grep -E ': (error|warning):' <<<"$out" >&2; then exit 1; fi
echo "check-deb: desktop entry valid"
