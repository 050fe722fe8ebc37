#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# One numbered copy beside a writer of numbered names: in a folder of
# NAMES numbered names on /dev/shm, a C program creates the next ones
# upward, never replacing, as fast as it can, ADDED names at most, while
# one tolbex -c -n runs; then the same under strace, which counts the
# run's getdents64 calls (strace slows the run, so the writer gets further
# there). Prints the time, the name taken and the files the folder holds.
# Usage: scrittore.sh TOLBEX [NAMES [ADDED]]
set -eu
tool=$(realpath "$1") nomi=${2:-100000} aggiunti=${3:-400000}
lavoro=$(mktemp -d)
trap 'touch "$cartella/basta" 2>/dev/null; wait; rm -rf "$lavoro" "$cartella"' EXIT
cat >"$lavoro/scrittore.c" <<'C'
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
/* scrittore START MAX: questo_%03X.txt from START up, MAX at most, until
   the file "basta" exists. */
int main(int argc, char** argv) {
  unsigned n = (unsigned)strtoul(argv[1], 0, 0);
  unsigned massimo = (unsigned)strtoul(argv[2], 0, 0);
  char nome[64];
  for (unsigned i = 0; i < massimo; ++i, ++n) {
    if ((i & 255) == 0 && access("basta", F_OK) == 0) break;
    snprintf(nome, sizeof nome, "questo_%03X.txt", n);
    int fd = open(nome, O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd >= 0) close(fd);
  }
  return 0;
}
C
cc -O2 -o "$lavoro/scrittore" "$lavoro/scrittore.c"
cartella=$(mktemp -d /dev/shm/tolbex-scrittore.XXXXXX)
for modo in time strace; do
  rm -rf "$cartella" && mkdir "$cartella" && cd "$cartella"
  printf 'dati\n' >questo.txt
  for ((n = 1; n <= nomi; n++)); do printf 'questo_%03X.txt\0' "$n"; done |
    xargs -0 touch
  "$lavoro/scrittore" "$((nomi + 1))" "$aggiunti" &
  inizio=$(date +%s%N)
  if [ "$modo" = time ]; then
    riga=$("$tool" -c -n questo.txt | head -n 1)
  else
    riga=$(strace -f -c -e trace=getdents64 -o "$lavoro/conta" \
      "$tool" -c -n questo.txt | head -n 1)
  fi
  fine=$(date +%s%N)
  touch basta
  wait
  echo "$modo: $(((fine - inizio) / 1000000)) ms, ${riga%$'\r'}," \
    "$(find . -name 'questo_*' | wc -l) numbered names at the end"
  [ "$modo" = time ] || grep getdents64 "$lavoro/conta" | awk '{ print "getdents64 calls:", $4 }'
  cd /
done
