#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# Checks that the sources follow .clang-format and that clang-tidy, with
# .clang-tidy, finds nothing. Usage: lint.sh BUILD_DIR (a Linux build with
# compile_commands.json). Every check runs on the tool's code, the path
# analyser among them; on the tests, whose assertion macros make every
# check slow, those that find faults (bugprone, CERT, misc, performance,
# portability), not those of style (readability, modernize). The
# Windows files are checked for mingw's target, in a tree configured in
# BUILD_DIR/lint-windows. Two of CERT's names are left out in .clang-tidy,
# cert-dcl37-c and cert-dcl51-cpp: they are bugprone-reserved-identifier,
# which runs, under other names, and it is the dearest check of all.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: lint.sh BUILD_DIR}

# The sources: those git knows of in a checkout, every one in a tarball.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files -co --exclude-standard -- \
    'src/*.cc' 'src/*.h' 'fuzz/*.cc' 'fuzz/*.h')
else
  mapfile -t sources < <(find src fuzz -name '*.cc' -o -name '*.h' | sort)
fi
clang-format --dry-run --Werror "${sources[@]}"

test_support='^src/(prova/.*|.*_test)\.cc$'
mapfile -t code < <(printf '%s\n' "${sources[@]}" |
  grep -E '^src/.*\.cc$' | grep -v -E -e "$test_support" -e '_windows\.cc$')
mapfile -t tests < <(printf '%s\n' "${sources[@]}" |
  grep -E "$test_support" | grep -v -e '_windows_test\.cc$')
mapfile -t windows < <(printf '%s\n' "${sources[@]}" |
  grep -E '^src/.*_windows\.cc$')
mapfile -t windows_tests < <(printf '%s\n' "${sources[@]}" |
  grep -E '^src/.*_windows_test\.cc$')
of_tests=--checks='-clang-analyzer-*,-readability-*,-modernize-*'
status=0
printf '%s\n' "${code[@]}" | xargs -P "$(nproc)" -n 1 \
  clang-tidy -p "$build" --quiet 2>/dev/null || status=1
printf '%s\n' "${tests[@]}" | xargs -P "$(nproc)" -n 1 \
  clang-tidy -p "$build" --quiet "$of_tests" 2>/dev/null || status=1

# The Windows files, through the compile commands of a 64-bit mingw tree
# configured for the purpose (nothing built), for mingw's target: clang's
# own headers for the compiler's, mingw's C++ library and Windows headers
# as the cross compiler finds them.
mingw=x86_64-w64-mingw32-g++-posix
cmake --preset windows-x64 -B "$build/lint-windows" >/dev/null
extra=(--extra-arg-before=--target=x86_64-w64-mingw32)
while read -r cartella; do
  case $cartella in
    */include/c++* | */mingw32/include) extra+=("--extra-arg=-isystem$cartella") ;;
  esac
done < <(echo | "$mingw" -E -x c++ - -v 2>&1 |
  sed -n '/^#include <...>/,/^End of search list/p' | sed -n 's/^ //p' |
  xargs -n 1 realpath)
printf '%s\n' "${windows[@]}" | xargs -P "$(nproc)" -n 1 \
  clang-tidy -p "$build/lint-windows" --quiet "${extra[@]}" 2>/dev/null ||
  status=1
printf '%s\n' "${windows_tests[@]}" | xargs -P "$(nproc)" -n 1 \
  clang-tidy -p "$build/lint-windows" --quiet "${extra[@]}" "$of_tests" \
  2>/dev/null || status=1
exit $status
