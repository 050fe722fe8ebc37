#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# Runs each fuzzer of the `sanitize` preset build for SECONDS (15 by default),
# starting from its seed corpus in fuzz/corpus; prints how many inputs each
# ran. An input that breaks a property is kept in build/sanitize/artifacts.
# Usage: fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(console formato nomi riga_comando)
build=build/sanitize
artifacts=$build/artifacts
mkdir -p "$artifacts"

status=0
for target in "${targets[@]}"; do
  work=$(mktemp -d)
  # New inputs go to the first folder; the seeds in the repo stay as they are.
  if "$build/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$artifacts/$target-" "$work" "fuzz/corpus/$target" \
       >"$work.log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work.log")
    echo "fuzz_$target: $runs inputs in ${seconds} s, every property held"
  else
    echo "fuzz_$target: FAILED, input kept in $artifacts"
    grep -v '^#' "$work.log" | tail -40
    status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
