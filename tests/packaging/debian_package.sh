#!/usr/bin/env bash
# Builds the Debian source and binary packages with scripts/debian-package from what is
# committed, without the tests in the package build (the test run around this runs them), and
# fails on any tag that lintian reports, even at --pedantic and info. Needs a git checkout.
# Usage: debian_package.sh SOURCE_DIR
set -euo pipefail
if [ $# -ne 1 ] || [ ! -e "$1/.git" ]; then
    echo "usage: $0 SOURCE_DIR (a git checkout of Brisvane)" >&2
    exit 2
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
dpkg-query -W -f='${Status}' lintian 2>/dev/null | grep -q 'install ok installed' || {
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends lintian
}
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" "$1/scripts/debian-package" "$WORK" \
    >"$WORK/build.log" 2>&1 || { cat "$WORK/build.log" >&2; exit 1; }
changes=$(ls "$WORK"/brisvane_*.changes)
ls "$WORK"
# newer-standards-version says only that this lintian is older than the Policy the package
# follows (Debian 12's knows Policy up to 4.6.2), nothing of the package, so it is left out.
tags=$(lintian --pedantic --display-info --display-experimental --tag-display-limit 0 \
    --suppress-tags newer-standards-version "$changes")
if [ -n "$tags" ]; then
    echo "FAIL: lintian: $tags" >&2
    exit 1
fi
echo "lintian --pedantic reports no tag on $(cd "$WORK" && echo ./*.{dsc,deb,changes})"
