# Writes NEW over the RUNPATH OLD of the ELF file FILE, in place: the file keeps its size and
# layout. Usage: cmake -DFILE=program -DOLD=old-runpath -DNEW=new-runpath -P change_runpath.cmake
file(RPATH_CHANGE FILE "${FILE}" OLD_RPATH "${OLD}" NEW_RPATH "${NEW}")
