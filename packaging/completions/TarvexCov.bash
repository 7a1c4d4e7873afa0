# bash completion for TarvexCov: the options, folders for <dir in> and <dir out>, nothing for
# <version>, the worker counts after --jobs and a file name after --json. Installed as
# /usr/share/bash-completion/completions/TarvexCov, where bash-completion loads it the first
# time TarvexCov is completed; it needs nothing of bash-completion itself.

_TarvexCov() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local before=${COMP_WORDS[COMP_CWORD - 2]:-}
  # One completion a line: names with spaces stay whole.
  local IFS=$'\n'
  COMPREPLY=()
  # "--jobs=4" and "--json=x" come as three words, "=" in the middle, where "=" breaks words.
  if [[ $prev == = ]]; then
    prev=$before
  elif [[ $cur == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cur=
  fi
  case $prev in
    --jobs | -j)
      COMPREPLY=($(IFS=' ' && compgen -W "1 2 4 8 16 32 64" -- "$cur"))
      return
      ;;
    --json)
      compopt -o filenames 2> /dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
  esac
  # The operands before the word: every word that is no option and no option's value; after
  # "--" every word is one.
  local i word operands=0 optionsEnd=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((optionsEnd)); then
      operands=$((operands + 1))
      continue
    fi
    case $word in
      --) optionsEnd=1 ;;
      --jobs | -j | --json)
        # The value, after a "=" of its own when the word was "--jobs=4".
        [[ ${COMP_WORDS[i + 1]:-} == = ]] && i=$((i + 1))
        i=$((i + 1))
        ;;
      --* | -[a-zA-Z]*) ;;
      *) operands=$((operands + 1)) ;;
    esac
  done
  if ((!optionsEnd)) && [[ $cur == -* && $cur != -[0-9]* ]]; then
    COMPREPLY=($(IFS=' ' && compgen -W "--strict --jobs -j --quiet -q --json --help -h --version --" -- "$cur"))
    return
  fi
  # <dir in> and <dir out> are folders; <version> is the user's to type. Before "--" a
  # folder whose name would read as an option is left out: it takes "--" first.
  ((operands < 2)) || return
  compopt -o filenames 2> /dev/null
  local folder
  for folder in $(compgen -d -- "$cur"); do
    ((!optionsEnd)) && [[ $folder == --* || $folder == -[a-zA-Z]* ]] && continue
    COMPREPLY+=("$folder")
  done
}
complete -F _TarvexCov TarvexCov
