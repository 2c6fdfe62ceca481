# The floor for starting up: Tk itself showing one titled window.
wm title . "Brisvane 3.0.1"
