# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for velkaro-dict: its commands, each command's options, and their values.

_velkaro_dict() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--format=t" is split at "=" by bash: the option stands before the "=".
  if [[ $prev == "=" && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == "=" ]]; then
    cur=""
  fi

  local commands="build export lookup search verify diff site"
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      build | export | lookup | search | verify | diff | site)
        command=${COMP_WORDS[i]}
        break
        ;;
    esac
  done
  if [[ -z $command ]]; then
    if [[ $prev == help ]]; then
      mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "$commands help --help --version" -- "$cur")
    fi
    return
  fi

  case $prev in
    --format)
      case $command in
        export) mapfile -t COMPREPLY < <(compgen -W "jsonl tsv csv ods xlsx" -- "$cur") ;;
        build) mapfile -t COMPREPLY < <(compgen -W "tsv tsv-escaped tsv-literal csv" -- "$cur") ;;
        verify | search) mapfile -t COMPREPLY < <(compgen -W "text jsonl" -- "$cur") ;;
      esac
      return
      ;;
    --encoding)
      mapfile -t COMPREPLY < <(compgen -W "UTF-8 GB18030 Big5 BIG5-HKSCS UTF-16 UTF-16LE UTF-16BE" -- "$cur")
      return
      ;;
    --password | --new-password | --table | --glyph | --reading | --select | --title | \
      --radical | --strokes | --total-strokes)
      return # a value of the user's own
      ;;
    --password-file | --new-password-file | --output)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --sound)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    local options="--help --password --password-file"
    case $command in
      build) options+=" --format --encoding --allow-empty" ;;
      export) options+=" --table --format --output --strict" ;;
      lookup) options+=" --glyph --reading --select --hits" ;;
      search) options+=" --format --radical --strokes --total-strokes" ;;
      verify) options+=" --sound --format --strict" ;;
      diff) options+=" --new-password --new-password-file" ;;
      site) options+=" --sound --title --without-dictionary --search --without-search" ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -o filenames -o bashdefault -F _velkaro_dict velkaro-dict
