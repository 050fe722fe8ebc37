#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# A race for numbered copies, for bench/compare.sh: LOOPS loops of RUNS
# copies each, at once, of FOLDER/f; with tolbex each copy takes the next
# free number (-c -n), with cp --backup=numbered each run keeps the earlier
# copy as copia.~N~. Prints how many runs failed and how many files the
# folder then holds besides f.
# Usage: corsa.sh TOLBEX|cp FOLDER [LOOPS [RUNS]]
set -u
tool=$1 dir=$2 loops=${3:-8} runs=${4:-200}
rm -rf "$dir" "$dir".log* && mkdir -p "$dir" && printf 'x\n' >"$dir/f"
for ((k = 0; k < loops; k++)); do
  for ((r = 0; r < runs; r++)); do
    if [ "$tool" = cp ]; then
      cp --backup=numbered "$dir/f" "$dir/copia" 2>/dev/null || echo failed
    else
      "$tool" -c -n "$dir/f"  # a line per run: Copiato ... or Errore ...
    fi
  done >"$dir.log$k" &
done
wait
failed=$(cat "$dir".log* | grep -c -e '^failed' -e '^Errore')
echo "$failed failed, $(($(find "$dir" -type f | wc -l) - 1)) files"
rm -f "$dir".log*
