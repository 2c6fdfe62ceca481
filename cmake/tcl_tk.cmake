# Tcl/Tk of the version chosen with -DBRISVANE_TK (8.6 or 9.0), as the imported targets Tcl::Tcl
# and Tk::Tk. Their headers are system headers (-isystem), so that warnings in them are never
# the build's. The headers and libraries are looked for by their versioned names alone: Debian
# installs 8.6 and 9.0 side by side, and its tk9.0.pc names Tcl 8.6's headers and library (it
# requires "tcl", which is 8.6), so neither pkg-config nor CMake's FindTCL can pick 9.0.
set(BRISVANE_TK 8.6 CACHE STRING "The Tcl/Tk version to build against: 8.6 or 9.0")
set_property(CACHE BRISVANE_TK PROPERTY STRINGS 8.6 9.0)
if(NOT BRISVANE_TK MATCHES "^(8\\.6|9\\.0)$")
  message(FATAL_ERROR "BRISVANE_TK is ${BRISVANE_TK}; it can be 8.6 or 9.0")
endif()
string(REPLACE . "" tk_short ${BRISVANE_TK})
string(REGEX MATCH "^[0-9]+" tcl_major ${BRISVANE_TK})

# The versioned folders first (Debian's), then wherever the system keeps headers.
foreach(header tcl tk)
  string(TOUPPER ${header} name)
  find_path(BRISVANE_${name}_INCLUDE ${header}.h NO_DEFAULT_PATH
            PATHS /usr/include/tcl${BRISVANE_TK} /usr/include/tk${BRISVANE_TK}
                  /usr/local/include/tcl${BRISVANE_TK} /usr/local/include/tk${BRISVANE_TK})
  find_path(BRISVANE_${name}_INCLUDE ${header}.h)
endforeach()
# Tk 9's library is libtcl9tk9.0 (Tk built for Tcl 9); Tk 8.6's is libtk8.6.
find_library(BRISVANE_TCL_LIBRARY NAMES tcl${BRISVANE_TK} tcl${tk_short})
find_library(BRISVANE_TK_LIBRARY NAMES tcl${tcl_major}tk${BRISVANE_TK} tk${BRISVANE_TK}
                                       tk${tk_short})
foreach(found BRISVANE_TCL_INCLUDE BRISVANE_TK_INCLUDE BRISVANE_TCL_LIBRARY BRISVANE_TK_LIBRARY)
  if(NOT ${found})
    if(BRISVANE_TK STREQUAL 8.6)
      set(packages "tcl8.6-dev tk8.6-dev")
    else()
      set(packages "tcl9.0-dev tk9.0-dev")
    endif()
    message(FATAL_ERROR "Tcl/Tk ${BRISVANE_TK} development files are needed (Debian: ${packages}); "
                        "${found} not found")
  endif()
endforeach()

# The headers found must be of the version asked for, whatever else is installed.
file(STRINGS ${BRISVANE_TCL_INCLUDE}/tcl.h tcl_version_line REGEX "^#[ \t]*define[ \t]+TCL_VERSION[ \t]")
file(STRINGS ${BRISVANE_TK_INCLUDE}/tk.h tk_version_line REGEX "^#[ \t]*define[ \t]+TK_VERSION[ \t]")
if(NOT tcl_version_line MATCHES "\"${BRISVANE_TK}\"" OR NOT tk_version_line MATCHES "\"${BRISVANE_TK}\"")
  message(FATAL_ERROR "${BRISVANE_TCL_INCLUDE}/tcl.h or ${BRISVANE_TK_INCLUDE}/tk.h is not of "
                      "Tcl/Tk ${BRISVANE_TK}: ${tcl_version_line} ${tk_version_line}")
endif()
message(STATUS "Tcl/Tk ${BRISVANE_TK}: ${BRISVANE_TCL_LIBRARY} ${BRISVANE_TK_LIBRARY}")

add_library(Tcl::Tcl UNKNOWN IMPORTED)
set_target_properties(Tcl::Tcl PROPERTIES IMPORTED_LOCATION ${BRISVANE_TCL_LIBRARY}
                                          INTERFACE_INCLUDE_DIRECTORIES ${BRISVANE_TCL_INCLUDE})
add_library(Tk::Tk UNKNOWN IMPORTED)
set_target_properties(Tk::Tk PROPERTIES IMPORTED_LOCATION ${BRISVANE_TK_LIBRARY}
                                        INTERFACE_INCLUDE_DIRECTORIES ${BRISVANE_TK_INCLUDE}
                                        INTERFACE_LINK_LIBRARIES Tcl::Tcl)

# The toolkit's own shell, for the tests that run a second Tk application beside the program.
set(BRISVANE_WISH wish${BRISVANE_TK})
