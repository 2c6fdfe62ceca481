#!/usr/bin/env bash
# Installs the build into a scratch root and builds its Debian package, then checks that both
# carry the program, its menu entry, icon and AppStream description, and that those validate.
# Usage: package_check.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

files=(usr/bin/brisvane
    usr/share/applications/org.example.brisvane.desktop
    usr/share/metainfo/org.example.brisvane.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/org.example.brisvane.svg)

echo "install"
DESTDIR=$work/root cmake --install "$build" --prefix /usr >/dev/null
for file in "${files[@]}"; do
    [ -f "$work/root/$file" ] || fail "not installed: $file"
done
desktop-file-validate "$work/root/${files[1]}"
appstreamcli validate --no-net --pedantic "$work/root/${files[2]}" >/dev/null ||
    fail "AppStream: $(appstreamcli validate --no-net --pedantic "$work/root/${files[2]}")"
grep -qx 'Exec=brisvane' "$work/root/${files[1]}" || fail "the menu entry runs something else"
grep -qx 'StartupWMClass=Brisvane' "$work/root/${files[1]}" || fail "window class differs"

echo "Debian package"
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=$(ls "$work"/package/brisvane_3.0.1_*.deb) || fail "no package built"
contents=$(dpkg-deb --contents "$deb")
for file in "${files[@]}"; do
    grep -q " \./$file\$" <<<"$contents" || fail "not in the package: $file"
done
depends=$(dpkg-deb --field "$deb" Depends)
[[ "$depends" == *libtk8.6* && "$depends" == *libtcl8.6* ]] || fail "Depends: $depends"
echo "all passed"
