# Run by cpack on the staged tree before it builds the package: gives the
# files Debian's layout, as the Debian tools would. The manual page and the
# changelog are compressed (the changelog under the name "changelog"), the
# other documents when larger than 4 kB; changelog.Debian.gz is written,
# and the licence becomes the machine-readable copyright file. Every file
# gets Debian's mode and one time, so that one commit makes one package.
set(maintainer "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
if(maintainer STREQUAL "")
  set(maintainer "${CPACK_PACKAGE_CONTACT}")
endif()
if(maintainer STREQUAL "")
  message(FATAL_ERROR "The package needs a Maintainer: configure with "
                      "-DMGX_PACKAGE_CONTACT=\"Your Name <you@example.org>\", "
                      "or with DEBFULLNAME and DEBEMAIL set")
endif()
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})

function(compress file)
  # -n leaves out the name and time, so that the same tree makes the same package.
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${status}")
  endif()
endfunction()

compress(${root}/share/man/man1/mgx.1)

file(RENAME ${doc}/CHANGELOG.md ${doc}/changelog)
compress(${doc}/changelog)
# The package's own changelog, in Debian's format, dated like the release.
execute_process(COMMAND date -u -R -d "${CPACK_MGX_RELEASE_DATE} 00:00"
                OUTPUT_VARIABLE packaged OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "date cannot read the release date \"${CPACK_MGX_RELEASE_DATE}\"")
endif()
file(WRITE ${doc}/changelog.Debian
  "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium\n"
  "\n"
  "  * MGX ${CPACK_PACKAGE_VERSION}, packaged with cpack; its changes are in changelog.gz.\n"
  "\n"
  " -- ${maintainer}  ${packaged}\n")
compress(${doc}/changelog.Debian)
file(SIZE ${doc}/README.md readme_size)
if(readme_size GREATER 4096)
  compress(${doc}/README.md)
endif()

# LICENSE: a title, an empty line, the copyright line, the text.
file(READ ${doc}/LICENSE licence)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]*)\n\n(.*)$" found "${licence}")
if(NOT found)
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\" before its text")
endif()
set(holders ${CMAKE_MATCH_1})
# Continuation lines start with a space; an empty line is written " .".
string(STRIP "${CMAKE_MATCH_2}" text)
string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
string(REGEX REPLACE "\n" "\n " text " ${text}")
file(WRITE ${doc}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holders}\n"
  "License: Expat\n"
  "${text}\n")
file(REMOVE ${doc}/LICENSE)

# Debian's modes, whatever the umask of the build: programs 755, every
# other file 644, directories 755.
file(GLOB_RECURSE staged LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(path ${staged})
  if(IS_DIRECTORY ${path} OR path MATCHES "/bin/[^/]+$")
    file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                   WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()

# cpack gives every file in the package the time SOURCE_DATE_EPOCH names.
# Where it is not set: the time of the last commit, or, in a source tree
# without git, the release date.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch "")
  find_program(git git)
  if(git)
    execute_process(COMMAND ${git} -C ${CPACK_MGX_SOURCE_DIR} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE status)
    # Only the tree's own repository counts, not one it was unpacked into.
    file(REAL_PATH ${CPACK_MGX_SOURCE_DIR} source)
    if(status EQUAL 0 AND top STREQUAL source)
      execute_process(COMMAND ${git} -C ${CPACK_MGX_SOURCE_DIR} log -1 --format=%ct
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    execute_process(COMMAND date -u -d "${CPACK_MGX_RELEASE_DATE} 00:00" +%s
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
