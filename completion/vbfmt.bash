# bash completion for vbfmt: its options, the values some of them take, and
# Visual Basic source files and folders as operands.
_vbfmt() {
  local cur prev
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  # The values of the options that take one after an =.
  local -A values=([--directives]='indent flat column1' [--end-of-line]='lf crlf cr keep'
    [--final-newline]='insert remove keep')
  # Bash splits --directives=flat at the = by default.
  if [[ $prev == = && -n ${values[${COMP_WORDS[COMP_CWORD - 2]-}]-} ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${values[${COMP_WORDS[COMP_CWORD - 2]}]}" -- "$cur")
    return
  fi
  case $prev in
    --indent-width | --tab-width)
      mapfile -t COMPREPLY < <(compgen -W '1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16' -- "$cur")
      return
      ;;
    -j | --jobs)
      mapfile -t COMPREPLY < <(compgen -W "1 2 4 8 $(nproc 2>/dev/null)" -- "$cur")
      return
      ;;
    --exclude)
      return
      ;;
    --stdin-filename | --textconv)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --extract)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
  esac
  case $cur in
    --directives=* | --end-of-line=* | --final-newline=*)
      mapfile -t COMPREPLY < <(compgen -W "${values[${cur%%=*}]}" -- "${cur#*=}")
      return
      ;;
    -*)
      mapfile -t COMPREPLY < <(compgen -W '-i --in-place --check --diff --infer --indent-width --tab-width
        --use-tabs --use-spaces --indent-case --no-indent-case --indent-procedure-body --no-indent-procedure-body
        --indent-with --no-indent-with --directives= --keep-file-style --no-keep-file-style --keep-trailing-blanks
        --trim-trailing-blanks --end-of-line= --final-newline= --office --no-office --case-from= --no-editorconfig
        --textconv --extract --force --exclude --stdin-filename -j --jobs -v --verbose --help --version' -- "$cur")
      [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace
      return
      ;;
  esac
  # Folders, and the source files the folders would be searched for.
  compopt -o filenames
  mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.@([Bb][Aa][Ss]|[Cc][Ll][Ss]|[Ff][Rr][Mm]|[Cc][Tt][Ll]|[Dd][Ss][Rr]|[Dd][Oo][Bb]|[Pp][Aa][Gg])' -- "$cur")
}
complete -F _vbfmt vbfmt
