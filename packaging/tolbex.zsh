#compdef tolbex
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# zsh completion for tolbex: its options after "-", file names elsewhere.
# Installed as _tolbex.
if [[ $PREFIX == -* ]]; then
  local -a opzioni=(
    '-n:aggiunge un numero progressivo'
    '-c:esegue una copia del file invece che rinominarlo'
    '-s:se il file di destinazione esiste lo sovrascrive'
  )
  # -d takes its format joined to it: no space after it.
  local -a data=('-d:aggiunge la parte della data o ora indicata')
  _describe -t opzioni opzione opzioni
  _describe -t opzioni opzione data -S ''
else
  _files
fi
