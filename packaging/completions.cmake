# The shell completions (packaging/completions/), installed where each shell looks for the
# completions of a command: bash-completion loads completions/<command> on first use, zsh
# reads its vendor-completions folder on its function path, fish its vendor_completions.d.
# Nothing of them on Windows.
if(NOT WIN32)
  set(completions ${CMAKE_CURRENT_LIST_DIR}/completions)
  install(FILES ${completions}/TarvexCov.bash RENAME TarvexCov
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
  install(FILES ${completions}/_TarvexCov
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)
  install(FILES ${completions}/TarvexCov.fish
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)
endif()
