# The message catalogues: each .ts source made into its .qm by lrelease at build time, in
# <build>/lib/locale, and installed to <prefix>/lib/locale, where KELDRADIR=<prefix> finds
# it. The Qt build uses Qt's own rules. A build without Qt (the Windows cross build) runs
# the build host's lrelease (Debian's qt6-l10n-tools): the .qm format is the same on every
# platform, and the tool reads it with its own reader.
set(TARVEXCOV_CATALOGUE_SOURCES ${PROJECT_SOURCE_DIR}/driver/tarvexcov_fr.ts)
set(TARVEXCOV_LOCALE_DIR ${PROJECT_BINARY_DIR}/lib/locale)

if(TARVEXCOV_WITH_QT)
  set_source_files_properties(${TARVEXCOV_CATALOGUE_SOURCES} PROPERTIES OUTPUT_LOCATION
                              ${TARVEXCOV_LOCALE_DIR})
  qt_add_lrelease(TarvexCov TS_FILES ${TARVEXCOV_CATALOGUE_SOURCES} QM_FILES_OUTPUT_VARIABLE
                  TARVEXCOV_QM_FILES)
  install(FILES ${TARVEXCOV_QM_FILES} DESTINATION lib/locale)
  return()
endif()

find_program(TARVEXCOV_LRELEASE NAMES lrelease lrelease-qt6
             HINTS /usr/lib/qt6/bin /usr/lib/qt6/libexec
             DOC "lrelease of the build host, which makes the .qm catalogues")
if(NOT TARVEXCOV_LRELEASE)
  if(WIN32)
    message(FATAL_ERROR "lrelease not found: the Windows build ships the catalogues; install "
                        "qt6-l10n-tools or give -DTARVEXCOV_LRELEASE=<path>")
  endif()
  message(STATUS "lrelease not found: no catalogue is built")
  return()
endif()
set(TARVEXCOV_QM_FILES)
foreach(source ${TARVEXCOV_CATALOGUE_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  set(qm ${TARVEXCOV_LOCALE_DIR}/${name}.qm)
  add_custom_command(OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVEXCOV_LOCALE_DIR}
    COMMAND ${TARVEXCOV_LRELEASE} -silent ${source} -qm ${qm}
    DEPENDS ${source} VERBATIM)
  list(APPEND TARVEXCOV_QM_FILES ${qm})
endforeach()
add_custom_target(TarvexCov_lrelease ALL DEPENDS ${TARVEXCOV_QM_FILES})
install(FILES ${TARVEXCOV_QM_FILES} DESTINATION lib/locale)
