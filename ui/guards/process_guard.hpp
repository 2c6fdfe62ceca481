#pragma once
// Makes the process fit to hold passwords before anything else runs: it writes no core file,
// and no other process of the same user can attach a debugger to it or dump its memory.

#include <string>
#include <vector>

namespace ui {

// Sets the core-file limit to 0 and marks the process as not dumpable, which also keeps
// ptrace (gdb, gcore) and /proc/PID/mem away from other processes of the same user. Returns a
// line for each step that failed; the program runs on either way.
std::vector<std::string> guard_process();

}  // namespace ui
