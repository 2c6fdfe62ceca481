#!/usr/bin/env bash
# Builds the sources as the README's packaging commands do, installs the build into a scratch
# root and builds its Debian package, then checks that both carry the program, its accessibility
# module, menu entry, icons, AppStream description, copyright, changelogs and manual page, that
# those validate, that the program looks for its module where the package puts it, that both are
# hardened, and that the program unpacked from the package starts and ends with Exit. Needs a
# display. Usage: package_check.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/../e2e/e2e-lib.sh"
check_arguments "SOURCE_DIR" "$@"
WORK=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$WORK"' EXIT
build=$WORK/build

echo "build as the README's packaging commands do"
cmake -S "$1" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVANE_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
# The Release build optimises more than the developers' builds, and GCC warns of other things
# there: it must be as free of warnings as theirs.
cmake --build "$build" >"$WORK/build.log" 2>&1 || { cat "$WORK/build.log" >&2; fail "the build failed"; }
if grep -q 'warning:' "$WORK/build.log"; then
    grep -B2 -A8 'warning:' "$WORK/build.log" >&2
    fail "the build as the README's packaging commands do it warns"
fi

app=org.example.brisvane
files=(usr/bin/brisvane
    usr/share/applications/$app.desktop
    usr/share/metainfo/$app.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/$app.svg
    usr/share/icons/hicolor/48x48/apps/$app.png
    usr/share/icons/hicolor/128x128/apps/$app.png
    usr/share/doc/brisvane/copyright
    usr/share/doc/brisvane/changelog.gz
    usr/share/man/man1/brisvane.1.gz)

echo "install"
DESTDIR=$WORK/root cmake --install "$build" >/dev/null
module=$(cd "$WORK/root" && find usr/lib -path '*/brisvane/libbrisvane_accessible.so')
files+=("$module")
for file in "${files[@]}"; do
    [ -f "$WORK/root/$file" ] || fail "not installed: $file"
done
# The program loads its module from one fixed path, which must be where the package puts it.
grep -qaF "/$module" "$WORK/root/usr/bin/brisvane" ||
    fail "the program looks for its module elsewhere than /$module"
# Neither the program in the build folder nor the installed one names a library folder of its
# own; the installed one holds no trace of the build folder.
for program in "$build/ui/brisvane" "$WORK/root/usr/bin/brisvane"; do
    readelf -d "$program" | grep -qE 'RPATH|RUNPATH' && fail "$program has a RUNPATH"
done
grep -qaF "$build" "$WORK/root/usr/bin/brisvane" && fail "the program names its build folder"
# png_size FILE: the width and height in a PNG file's header, as WIDTHxHEIGHT.
png_size() {
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ print $1 * 2^24 + $2 * 2^16 + $3 * 2^8 + $4 "x" $5 * 2^24 + $6 * 2^16 + $7 * 2^8 + $8 }'
}
for size in 48 128; do
    actual=$(png_size "$WORK/root/usr/share/icons/hicolor/${size}x$size/apps/$app.png")
    [ "$actual" = "${size}x$size" ] || fail "the ${size}x$size icon is $actual"
done

echo "validate the menu entry and the AppStream description"
desktop-file-validate "$WORK/root/${files[1]}"
appstreamcli validate --no-net --pedantic "$WORK/root/${files[2]}" >/dev/null ||
    fail "AppStream: $(appstreamcli validate --no-net --pedantic "$WORK/root/${files[2]}")"
grep -qx 'Exec=brisvane' "$WORK/root/${files[1]}" || fail "the menu entry runs something else"
grep -qx "Icon=$app" "$WORK/root/${files[1]}" || fail "the menu entry names another icon"
grep -qx 'StartupWMClass=Brisvane' "$WORK/root/${files[1]}" || fail "window class differs"
grep -q "<id>$app</id>" "$WORK/root/${files[2]}" || fail "the AppStream id differs"

echo "Debian package"
cpack --config "$build/CPackConfig.cmake" -B "$WORK/package" >/dev/null
deb=$(ls "$WORK"/package/brisvane_"$VERSION"-1_*.deb) || fail "no package named brisvane built"
contents=$(dpkg-deb --contents "$deb")
# The Debian changelog is the package's, not the upstream install's.
files+=(usr/share/doc/brisvane/changelog.Debian.gz)
for file in "${files[@]}"; do
    grep -q " \./$file\$" <<<"$contents" || fail "not in the package: $file"
done
info=$(dpkg-deb --info "$deb")
grep -q '^ Package: brisvane$' <<<"$info" || fail "package name: $info"
grep -q '^ Depends: .*libtk8\.6' <<<"$info" || fail "no dependency on the Tk library: $info"
grep -q '^ Depends: .*libstdc++6' <<<"$info" || fail "the C++ runtime is embedded: $info"
grep -q '^ Maintainer: .*<.*@.*>$' <<<"$info" || fail "no maintainer: $info"
grep -q '^  .*kernel' <<<"$info" || fail "no long description: $info"

echo "the packaged program is hardened"
dpkg-deb -x "$deb" "$WORK/unpacked"
# Control-flow protection needs start-up files built with it, which neither Debian 12 nor 13
# ships; the program's own code carries it all the same.
# Debian 13's hardening-check also asks every program for arm64's branch protection (the BTI and
# PAC note), which a program of another architecture cannot carry; it is asked of arm64's only.
# The module is built with _FORTIFY_SOURCE as the program is, but has no call whose buffer's
# size the compiler knows (its copies go through std::string and std::vector), so there is no
# checked function for hardening-check to find.
for binary in usr/bin/brisvane "$module"; do
    exceptions=(--nocfprotection)
    [ "$binary" = "$module" ] && exceptions+=(--nofortify)
    if [ "$(dpkg --print-architecture)" != arm64 ] &&
        grep -q -- --nobranchprotection <<<"$(hardening-check --help 2>&1)"; then
        exceptions+=(--nobranchprotection)
    fi
    hardening-check "${exceptions[@]}" "$WORK/unpacked/$binary" ||
        fail "hardening-check: $(hardening-check "$WORK/unpacked/$binary")"
    [ "$(objdump -d "$WORK/unpacked/$binary" | grep -c endbr64)" -gt 10 ] ||
        fail "the code of $binary carries no control-flow protection"
    readelf -lW "$WORK/unpacked/$binary" | grep -q 'GNU_STACK.* RW ' ||
        fail "the stack of $binary is executable"
done

echo "the program from the package starts, shows its window and ends with Exit"
BRISVANE=$WORK/unpacked/usr/bin/brisvane
start_brisvane
[ "$(widget_count)" -eq 4 ] || fail "the window holds $(widget_count) widgets, not 4"
click $(center 4)
ends_cleanly
echo "all passed"
