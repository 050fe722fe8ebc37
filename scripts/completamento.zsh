# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# zsh's completion system given keys, as a person would type them, in an
# interactive zsh on a pseudo-terminal of zsh's own (zpty), with the
# completion for tolbex found in FOLDER: Tab lists the OPTIONS (as "-c -d",
# the usage text's) after "-", and no other;
# after "-d" it adds no space, after "-n" one (a tolbex function shows the
# words typed); a second Tab lists the file names of the current folder,
# which holds quello.txt and questo.txt. Exits 0 when all of it holds.
# FOLDER "-": the interactive zsh reads its own start-up files, which turn
# completion on, and finds the completion where its fpath leads.
# Usage: zsh -f completamento.zsh FOLDER OPTIONS
zmodload zsh/zpty || exit 1
if [[ $1 == - ]]; then
  zpty z zsh -i
  zpty -w z "PS1='%% '; tolbex() { print -r -- \"ARGS:\$*:\" }
    print PRON''TO"
else
  zpty z zsh -f -i
  zpty -w z "PS1='%% '; fpath=(${(q)1} \$fpath); autoload -Uz compinit
    compinit -u -D; tolbex() { print -r -- \"ARGS:\$*:\" }
    print PRON''TO"
fi
zpty -r z out '*PRONTO*% '
zpty -w -n z $'tolbex -\t'
zpty -r z out '*sovrascrive*'
offerte=()
for o in {a..z}; do
  [[ $out == *-$o'  -- '* ]] && offerte+=(-$o)
done
[[ $offerte == $2 ]] || { print -r -- "not $2: $out"; exit 1; }
zpty -w -n z $'\C-u\n'
zpty -w -n z $'tolbex -d\tY\n'
zpty -r z out '*ARGS:*:*'
[[ $out == *'ARGS:-dY:'* ]] || { print -r -- "-d: $out"; exit 1; }
zpty -w -n z $'tolbex -n\tY\n'
zpty -r z out '*ARGS:*:*'
[[ $out == *'ARGS:-n Y:'* ]] || { print -r -- "-n: $out"; exit 1; }
zpty -w -n z $'tolbex -c qu\t\t'
zpty -r z out '*questo.txt*'
[[ $out == *'quello.txt  questo.txt'* ]] || { print -r -- "files: $out"; exit 1; }
zpty -d z
