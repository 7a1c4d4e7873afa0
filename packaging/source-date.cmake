# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE). Every time cpack writes into a
# package comes from SOURCE_DATE_EPOCH; when the environment does not set it, it is the time
# of the last commit, so every build of one commit makes the same package, byte for byte.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${CPACK_TARVEXCOV_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE result ERROR_QUIET)
  if(result EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  else()
    message(WARNING "no git history and no SOURCE_DATE_EPOCH: the package takes today's date")
  endif()
endif()
