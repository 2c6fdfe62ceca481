#!/usr/bin/env bash
# The real program at the desktop's scale: started with the X resource Xft.dpi at 96, 144 and
# 192, its main window, slider and About window grow by 1, 1.5 and 2 times. Without the resource
# and at 96, its instructions are as large as Tk alone draws the same label (WISH, the toolkit's
# own shell, `wish` unless set).
# Usage: e2e_hidpi.sh BRISVANE
set -euo pipefail
source "$(dirname "$0")/e2e-lib.sh"
begin_e2e "BRISVANE" "$@"

size_of() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }'; }

# The instructions as a plain wish script draws them: the same text in the same label.
cat >"$WORK/instructions.tcl" <<'TCL'
ttk::label .lbl1 -font arial -relief raised -borderwidth 2 -background white -text \
    "1.Use Slider for the length of an Password.\n2. Click Password Button. \n3. Higlight password with cursor\n4. Press CTRL-C or use right mouse-click"
pack .lbl1
update
puts "[winfo width .lbl1] [winfo height .lbl1]"
exit
TCL

# measure DPI: "main-width main-height slider-width slider-height about-width about-height",
# with Xft.dpi set to DPI, or unset for "none".
measure() {
    xrdb -remove
    [ "$1" = none ] || echo "Xft.dpi: $1" | xrdb -merge
    start_brisvane
    local main slider about
    main=$(size_of "$wid")
    slider=$(widgets | sed -n 2p | cut -d' ' -f2,3)
    instructions=$(widgets | sed -n 1p | cut -d' ' -f2,3)
    open_about_window 1
    about=$(size_of "$(xdotool search --name "$ABOUT_TITLE")")
    click $(center "$(widget_count)")
    ends_cleanly
    echo "$main $slider $about $instructions"
}

# toolkit_instructions DPI: "width height" of the label wish draws with Xft.dpi set to DPI, or
# unset for "none".
toolkit_instructions() {
    xrdb -remove
    [ "$1" = none ] || echo "Xft.dpi: $1" | xrdb -merge
    timeout "$WAIT" "${WISH:-wish}" "$WORK/instructions.tcl"
}

# Without Xft.dpi, Xft sizes text by the screen's own resolution, so only what the program
# gives in pixels is compared there: the slider.
base=$(measure 96)
echo "at 96 dpi: $base"
unset_sizes=$(measure none)
echo "without Xft.dpi: $unset_sizes"
[ "$(cut -d' ' -f3,4 <<<"$unset_sizes")" = "$(cut -d' ' -f3,4 <<<"$base")" ] ||
    fail "without Xft.dpi the slider differs from 96 dpi"
for dpi in none 96; do
    [ "$dpi" = none ] && sizes=$unset_sizes || sizes=$base
    toolkit=$(toolkit_instructions "$dpi")
    [ "$(cut -d' ' -f7,8 <<<"$sizes")" = "$toolkit" ] ||
        fail "with Xft.dpi $dpi the instructions are $(cut -d' ' -f7,8 <<<"$sizes"), where Tk alone draws $toolkit"
done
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
