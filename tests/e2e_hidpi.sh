#!/usr/bin/env bash
# The real program at the desktop's scale: started with the X resource Xft.dpi at 96, 144 and
# 192, its main window, slider and About window grow by 1, 1.5 and 2 times.
# Usage: e2e_hidpi.sh BRISVANE
set -euo pipefail
source "$(dirname "$0")/e2e-lib.sh"
begin_e2e "BRISVANE" "$@"

size_of() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }'; }

# measure DPI: "main-width main-height slider-width slider-height about-width about-height",
# with Xft.dpi set to DPI, or unset for "none".
measure() {
    xrdb -remove
    [ "$1" = none ] || echo "Xft.dpi: $1" | xrdb -merge
    start_brisvane
    local main slider about
    main=$(size_of "$wid")
    slider=$(widgets | sed -n 2p | cut -d' ' -f2,3)
    open_about_window 1
    about=$(size_of "$(xdotool search --name "$ABOUT_TITLE")")
    click $(center "$(widget_count)")
    ends_cleanly
    echo "$main $slider $about"
}

# Without Xft.dpi, Xft sizes text by the screen's own resolution, so only what the program
# gives in pixels is compared there: the slider.
base=$(measure 96)
echo "at 96 dpi: $base"
unset_sizes=$(measure none)
echo "without Xft.dpi: $unset_sizes"
[ "$(cut -d' ' -f3,4 <<<"$unset_sizes")" = "$(cut -d' ' -f3,4 <<<"$base")" ] ||
    fail "without Xft.dpi the slider differs from 96 dpi"
for dpi in 144 192; do
    sizes=$(measure "$dpi")
    echo "at $dpi dpi: $sizes"
    awk -v base="$base" -v sizes="$sizes" -v factor="$(awk "BEGIN { print $dpi / 96 }")" 'BEGIN {
            split(base, b); split(sizes, s)
            split("main-width main-height slider-width slider-height about-width about-height", name)
            for (i = 1; i <= 6; i++) {
                ratio = s[i] / b[i]
                if (ratio < factor * 0.85 || ratio > factor * 1.15) {
                    printf "FAIL: %s grew %.2f times, not about %.1f\n", name[i], ratio, factor
                    failed = 1
                }
            }
            exit failed
        }' || exit 1
done
echo "all passed"
