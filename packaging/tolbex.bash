# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# bash completion for tolbex: its options after "-", file names elsewhere.
_tolbex() {
  local cur prev words cword
  _init_completion || return
  case $cur in
    -*)
      # -d takes its format joined to it: no space after it.
      COMPREPLY=($(compgen -W '-n -d -c -s' -- "$cur"))
      [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == -d ]] && compopt -o nospace
      ;;
    *)
      _filedir
      ;;
  esac
} &&
  complete -F _tolbex tolbex
