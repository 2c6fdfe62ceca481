# The main window of Brisvane written as a plain wish script: the same widgets with the same
# settings, the context menu and its binding, and the window icon. Start-up is measured against
# it, to show what the toolkit's own interpreter takes to build the same window.
# Usage: wish8.6 exam.tcl [ICON-48.png ICON-128.png] (without the icons the window has none)

if {$argc == 2} {
    foreach {name file} [list icon48 [lindex $argv 0] icon128 [lindex $argv 1]] {
        set channel [open $file rb]
        image create photo $name -format png -data [read $channel]
        close $channel
    }
    wm iconphoto . -default icon48 icon128
    image delete icon48 icon128
}

wm title . $env(BRISVANE_TITLE)
ttk::frame .exam
menu .exam.the_menu -tearoff 0
foreach label {Cut Copy About..} {
    .exam.the_menu add command -label $label
}
ttk::label .exam.lbl1 -text "1.Use Slider for the length of an Password.\n2. Click Password Button. \n3. Higlight password with cursor\n4. Press CTRL-C or use right mouse-click" \
    -font arial -relief raised -borderwidth 2 -background white
pack .exam.lbl1 -side top -pady 10
scale .exam.slider -from 6 -to 26 -orient horizontal -length 200 -borderwidth 3
pack .exam.slider -side top
button .exam.passwordbutton -text "New Password" -width 15 -command new_password
pack .exam.passwordbutton -side top -padx 5 -pady 5
button .exam.exitbutton -text "Exit" -width 20 -borderwidth 3 -command exit
pack .exam.exitbutton -side bottom -padx 5 -pady 5
bind . <Button-3> {show_menu %W %X %Y}
pack .exam -padx 50 -fill both -expand 1

proc new_password {} {}
proc show_menu {w x y} {}
