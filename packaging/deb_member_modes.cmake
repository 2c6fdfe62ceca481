# Run by cpack after it has built the .deb: sets the mode of the three members of its ar archive
# (debian-binary, control.tar.gz, data.tar.gz) to rw-r--r--. CPack copies the modes of the files
# it made, which follow the umask, into the archive, so the package would differ from one umask
# to the next.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE ${deb} size)
  file(WRITE ${deb}.mode "100644  ")
  # Each member: a 60-byte header (mode at 40, 8 characters; size at 48, 10), then the data,
  # padded to an even length.
  set(header 8)
  while(header LESS size)
    math(EXPR size_at "${header} + 48")
    file(READ ${deb} member_size OFFSET ${size_at} LIMIT 10)
    string(STRIP "${member_size}" member_size)
    math(EXPR mode_at "${header} + 40")
    execute_process(COMMAND dd of=${deb} bs=1 seek=${mode_at} conv=notrunc status=none
                    INPUT_FILE ${deb}.mode RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot set the modes of the members of ${deb}")
    endif()
    math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
  file(REMOVE ${deb}.mode)
endforeach()
