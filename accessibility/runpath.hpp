#pragma once
// The one library folder that the program's own file names in its ELF RUNPATH: the build folder
// in the program that the build made, nothing once CMake has installed the program.

#include <string>

namespace accessibility {

// The program's RUNPATH, read from the running program's file (/proc/self/exe); empty if it has
// none, names more than one folder, names a relative one, or cannot be read; without a closing
// slash.
std::string program_runpath();

}  // namespace accessibility
