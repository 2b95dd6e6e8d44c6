# Run by cpack once it has written the package: gives the members of the
# .deb itself (debian-binary, control.tar.gz, data.tar.gz) the mode 644,
# as dpkg-deb does. cpack takes their modes from files it has just written
# under the build's umask, so that a umask of 002 would show in the package.
#
# A .deb is an ar archive: "!<arch>\n", then per member a 60-byte header
# (the mode, in octal, at offset 40, 8 bytes; the size, in decimal, at
# offset 48, 10 bytes; "`\n" at offset 58) and the data, padded to an even
# length.
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE ${package} total)
  set(offset 8)
  while(offset LESS total)
    file(READ ${package} header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 40 8 mode)
    string(SUBSTRING "${header}" 48 10 size)
    string(SUBSTRING "${header}" 58 2 end)
    string(STRIP "${size}" size)
    if(NOT end STREQUAL "`\n" OR NOT mode MATCHES "^100[0-7][0-7][0-7] *$" OR NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${offset}")
    endif()
    math(EXPR mode_offset "${offset} + 40")
    execute_process(COMMAND printf "100644  "
                    COMMAND dd of=${package} bs=1 seek=${mode_offset} conv=notrunc status=none
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${package}: the mode of a member cannot be written: ${status}")
    endif()
    math(EXPR offset "${offset} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
