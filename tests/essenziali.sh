#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# End to end, the essentials: the usage text, a numbered rename and a
# numbered copy, with their bytes and files. For a build that does not run
# the quick section, which holds these and the rest: the released Windows
# program, whose code the quick section runs with its assertions on, and
# the 32-bit one through qemu-user, where a run costs seconds of processor.
# Usage: essenziali.sh PATH_TO_TOLBEX
. "$(dirname "$0")/lib.sh" "$1"

usage=$(
  cat "$here/usage.txt"
  printf x
)
tolbex
expect "usage" 0 "${usage%x}"

mkdir files && cd files || exit 1
printf 'uno\n' >questo.txt
tolbex -n questo.txt
expect "-n renames" 0 "$(renamed questo_001.txt)$nl$nl"
tolbex -c -n questo_001.txt
expect "-c -n copies" 0 "$(copied questo_001_001.txt)$nl$nl"
[ "$(cat questo_001_001.txt)" = uno ] && only questo_001.txt questo_001_001.txt &&
  ok || fail "files on disk: $(ls -A | xargs)"
cd .. && rm -r files

finish
