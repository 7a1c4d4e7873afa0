# Run by CPack on the staged files before it builds a package (CPACK_PRE_BUILD_SCRIPTS).
# The Debian package gets what Debian's own tools give theirs: the program stripped of the
# .comment and .note sections too, every manual page compressed with gzip -9n, the
# changelog, dated by SOURCE_DATE_EPOCH, as changelog.gz (-n keeps the package reproducible),
# and the package's lintian overrides.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY})

file(GLOB_RECURSE programs "${staged}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_TARVEXCOV_STRIP} --remove-section=.comment
                          --remove-section=.note ${program} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()

# tarvexcov_gzip(FILE): FILE becomes FILE.gz, without name or time inside.
function(tarvexcov_gzip file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endfunction()

file(GLOB_RECURSE pages "${staged}/*/share/man/man*/*.[1-9]")
foreach(page IN LISTS pages)
  tarvexcov_gzip(${page})
endforeach()

file(GLOB copyright "${staged}/*/share/doc/${CPACK_PACKAGE_NAME}/copyright")
if(NOT copyright)
  message(FATAL_ERROR "the staged files hold no share/doc/${CPACK_PACKAGE_NAME}/copyright")
endif()
get_filename_component(docs ${copyright} DIRECTORY)
set(TARVEXCOV_VERSION ${CPACK_PACKAGE_VERSION})
set(TARVEXCOV_MAINTAINER ${CPACK_PACKAGE_CONTACT})
string(TIMESTAMP TARVEXCOV_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CPACK_TARVEXCOV_CHANGELOG} ${docs}/changelog @ONLY)
tarvexcov_gzip(${docs}/changelog)

get_filename_component(share ${docs}/../.. ABSOLUTE)
configure_file(${CPACK_TARVEXCOV_LINTIAN_OVERRIDES}
               ${share}/lintian/overrides/${CPACK_PACKAGE_NAME} COPYONLY)
