#!/usr/bin/env bash
# Builds the Debian package twice, configured as the README's packaging commands do it, from two
# clones of the sources in folders of different names, one after the other, under another umask
# (0022, 0002), time zone and locale each time, and checks that the two .deb files are byte for
# byte the same. Clones take what is committed. Usage: reproducible_package.sh SOURCE_DIR
set -euo pipefail
if [ $# -ne 1 ] || [ ! -e "$1/.git" ]; then
    echo "usage: $0 SOURCE_DIR (a git checkout of Brisvane)" >&2
    exit 2
fi
source=$(realpath "$1")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# package FOLDER UMASK TZ LOCALE: clones the sources into FOLDER, builds the package there with
# that umask, time zone and locale, and prints its path.
package() (
    umask "$2"
    export TZ=$3 LC_ALL=$4
    git clone -q "$source" "$1"
    cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVANE_TESTS=OFF \
        -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
    cmake --build "$1/build" >/dev/null
    (cd "$1/build" && cpack >cpack.log 2>&1) || { cat "$1/build/cpack.log" >&2; exit 1; }
    ls "$1"/build/brisvane_*.deb
)

first=$(package "$WORK/first" 0022 UTC C)
sleep 1
# Fourteen hours east of UTC, and a locale that is UTF-8.
second=$(package "$WORK/a/second-clone" 0002 XYZ-14 C.UTF-8)
if ! cmp "$first" "$second"; then
    echo "FAIL: the two packages differ" >&2
    for member in control.tar.gz data.tar.gz; do
        diff <(ar p "$first" "$member" | tar tvz) <(ar p "$second" "$member" | tar tvz) >&2 || true
    done
    exit 1
fi
echo "the two packages are identical: $(sha256sum <"$first" | cut -d' ' -f1)"
