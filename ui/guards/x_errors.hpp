#pragma once
// X protocol errors that no part of Tk asked to hear of. Xlib's own handler ends the program on
// any of them; a window too large for the X server (BadAlloc) would end it. Here each kind of
// error is one line on standard error, and the program goes on.

namespace ui {

// Installs the handler. Before Tk_Init, so that Tk passes on to it the errors it does not
// handle itself rather than to Xlib's.
void report_x_errors();

}  // namespace ui
