# The documents installed with the program. On POSIX: the manual page TarvexCov(1) and the
# licence as Debian's machine-readable copyright file, share/doc/tarvexcov/copyright. On
# Windows: LICENSE.txt, README.txt (packaging/README-windows.txt) and the manual as
# TarvexCov.txt, without its Debian parts, in CR LF text that any Windows editor shows as it is.
set(TARVEXCOV_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_LIST_DIR}/README-windows.txt)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE TARVEXCOV_LICENCE)

if(NOT WIN32)
  install(FILES doc/TarvexCov.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The copyright file names the holder from the licence's copyright line and holds the
  # licence text below it: every line indented by one space, an empty line as " .".
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)\n\n(.*)$" found "${TARVEXCOV_LICENCE}")
  if(NOT found)
    message(FATAL_ERROR "LICENSE has no line \"Copyright (c) <year> <holder>\"")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" text)
  string(REPLACE "\n" "\n " text " ${text}")
  string(REPLACE "\n \n" "\n .\n" text "${text}")
  string(REPLACE "\n \n" "\n .\n" text "${text}")
  file(WRITE ${TARVEXCOV_DOCS_DIR}/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: TarvexCov\n"
       "\n"
       "Files: *\n"
       "Copyright: ${holder}\n"
       "License: Expat\n"
       "${text}\n")
  install(FILES ${TARVEXCOV_DOCS_DIR}/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvexcov)
  return()
endif()

# tarvexcov_crlf_copy(SOURCE NAME): SOURCE with CR LF line ends as docs/NAME, installed.
function(tarvexcov_crlf_copy source name)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${TARVEXCOV_DOCS_DIR}/${name} "${text}")
  install(FILES ${TARVEXCOV_DOCS_DIR}/${name} DESTINATION .)
endfunction()
tarvexcov_crlf_copy(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
# The README of the ZIP is the Windows user's own, not the developers' README.md.
tarvexcov_crlf_copy(${CMAKE_CURRENT_LIST_DIR}/README-windows.txt README.txt)

# The manual page set as plain ASCII text (no bold or underline by overstriking), when groff
# is at hand, as it is on the Linux host of the cross build.
find_program(TARVEXCOV_GROFF groff)
if(TARVEXCOV_GROFF)
  add_custom_command(OUTPUT ${TARVEXCOV_DOCS_DIR}/TarvexCov.txt
    COMMAND ${CMAKE_COMMAND} -DGROFF=${TARVEXCOV_GROFF}
            -DPAGE=${PROJECT_SOURCE_DIR}/doc/TarvexCov.1
            -DOUT=${TARVEXCOV_DOCS_DIR}/TarvexCov.txt
            -P ${CMAKE_CURRENT_LIST_DIR}/manual-text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/TarvexCov.1 ${CMAKE_CURRENT_LIST_DIR}/manual-text.cmake
    VERBATIM)
  add_custom_target(TarvexCov_manual_text ALL DEPENDS ${TARVEXCOV_DOCS_DIR}/TarvexCov.txt)
  install(FILES ${TARVEXCOV_DOCS_DIR}/TarvexCov.txt DESTINATION .)
else()
  message(STATUS "groff not found: the manual is left out of the Windows install")
endif()
