# The floor for starting up: Tk itself showing one titled window.
wm title . $env(BRISVANE_TITLE)
