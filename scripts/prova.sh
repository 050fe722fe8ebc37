#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# The first try on a bare Debian machine: installs what the build needs when
# it is missing (cmake, ninja-build, g++; apt-get, as root), builds the tool
# (the statically linked release build, without tests or benchmarks), and
# numbers a sample file in a new scratch folder with it.
# Usage: scripts/prova.sh
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for p in cmake ninja-build g++; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' ||
    missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" != 0 ]; then
    echo "missing packages, run as root to install them: ${missing[*]}" >&2
    exit 1
  fi
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${missing[@]}"
fi

# The release preset's settings, in a folder of its own.
cmake --preset release -B build/prova -DBUILD_TESTING=OFF -DTOLBEX_BENCH=OFF \
  >/dev/null
cmake --build build/prova --target tolbex
tool=$(pwd)/build/prova/tolbex

prova=$(mktemp -d)
cd "$prova"
printf 'ciao\n' >questo.txt
"$tool" -n questo.txt
"$tool" -c -n questo_001.txt
ls -l "$prova"
echo "The tool is $tool; the sample files are in $prova."
