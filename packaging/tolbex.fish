# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# fish completion for tolbex: its options after "-", file names elsewhere.
# Each option is one letter that does not join others ("-nc" is -n, with
# the rest ignored): old-style, which fish never joins. -d takes its format
# joined to it: a short option with a value, so no space after it.
complete -c tolbex -o n -d 'aggiunge un numero progressivo'
complete -c tolbex -s d -x -d 'aggiunge la parte della data o ora indicata'
complete -c tolbex -o c -d 'esegue una copia del file invece che rinominarlo'
complete -c tolbex -o s -d 'se il file di destinazione esiste lo sovrascrive'
