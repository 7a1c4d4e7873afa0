# fish completion for TarvexCov: the options, folders for <dir in> and <dir out>, the worker
# counts after --jobs and a file name after --json. Installed as
# /usr/share/fish/vendor_completions.d/TarvexCov.fish, where fish looks for it.

# The operands are folders, never plain files.
complete -c TarvexCov -f
complete -c TarvexCov -n 'not string match -q -- "-*" (commandline -ct)' -a '(__fish_complete_directories (commandline -ct))'
complete -c TarvexCov -l strict -d 'Exit with 0, 1 or 2, not the number of files updated'
complete -c TarvexCov -s j -l jobs -x -a '1 2 4 8 16 32 64' -d 'Convert N files at once'
complete -c TarvexCov -s q -l quiet -d 'Show only the files that failed and the total'
complete -c TarvexCov -l json -r -F -d 'Also write a summary of the run for machines (JSON)'
complete -c TarvexCov -s h -l help -d 'Show the help and exit'
complete -c TarvexCov -l version -d 'Show the version and the licence and exit'
