#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# End to end, the essentials: the usage text, a numbered rename and a
# numbered copy, with their bytes and files. For a build whose every run
# costs much (the 32-bit Windows program through qemu-user, about a minute
# a run); the quick section holds these and the rest.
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
