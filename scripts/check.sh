#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# Installs whatever is missing (apt-get, as root), then builds the presets
# and runs every test, in two sides at once: the static release build, the
# native build, the format and static checks and the fuzzers (FUZZ_SECONDS
# each, 15 by default); beside them Wine's prefixes, the two Windows
# programs under Wine and their archives, the sanitizers and the Debian
# package. Each step says how long it took; build/sezioni.md, the table of
# which preset runs which section, is written and shown at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ libgtest-dev googletest locales faketime
  clang clang-tidy clang-format libbenchmark-dev
  groff-base lintian binutils e2fsprogs exfat-fuse exfatprogs xfsprogs
  dpkg-dev build-essential debhelper bash-completion zsh fish autopkgtest
  btrfs-progs attr acl iproute2 openssh-server openssh-client sshfs samba strace
  procps smbnetfs
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64
)
# installa PACKAGE...: installs those that are missing.
updated=0
installa() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' ||
      missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [ "$(id -u)" != 0 ]; then
    echo "missing packages, run as root to install them: ${missing[*]}" >&2
    exit 1
  fi
  ((updated)) || apt-get update
  updated=1
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${missing[@]}"
}
installa "${packages[@]}"
# The 32-bit Windows program runs under 32-bit Wine, from Debian's i386
# architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  if [ "$(id -u)" != 0 ]; then
    echo "missing the i386 architecture for wine32, run as root to add it" >&2
    exit 1
  fi
  dpkg --add-architecture i386
  updated=0
fi
installa wine32:i386
qemu32=0
log=$(mktemp -d)  # each side's log
trap 'rm -rf "$log"' EXIT
# A kernel that does not start 32-bit x86 programs itself (some virtual
# machines) starts them through qemu-user, registered for this run only.
if ! /usr/lib/wine/wineserver32 --version >/dev/null 2>&1; then
  installa qemu-user-static
  binfmt=/proc/sys/fs/binfmt_misc
  [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
  [ -e "$binfmt/tolbex-i386" ] ||
    printf '%s' ':tolbex-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
      >"$binfmt/register"
  trap 'echo -1 >"$binfmt/tolbex-i386"; rm -rf "$log"' EXIT
  echo "32-bit programs start through qemu-user here: this kernel does not run them"
  qemu32=1
fi
# The sanitizers' runtime for the clang that is installed (14 on Debian 12).
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
installa "libclang-rt-$clang_major-dev"

# The locales the tests read real settings from.
for locale in it_IT.UTF-8 de_DE.UTF-8 ja_JP.UTF-8 ru_RU.UTF-8 en_US.UTF-8 \
  it_IT.ISO-8859-1; do
  listed=$(printf '%s' "$locale" | tr 'A-Z' 'a-z' | tr -d -- '-')
  if ! locale -a 2>/dev/null | tr "A-Z" "a-z" | grep -x "$listed" >/dev/null; then
    if [ "$(id -u)" != 0 ]; then
      echo "missing locale $locale, run as root to generate it" >&2
      exit 1
    fi
    localedef -i "${locale%%.*}" -f "${locale#*.}" "$locale"
  fi
done

# Warnings are errors here, for every preset, and only here: a first build
# with a newer compiler than ours must not fail on a new warning.
export TOLBEX_WARNINGS_AS_ERRORS=ON

# passo NAME COMMAND...: runs COMMAND and says how long NAME took.
passo() {
  local inizio=$SECONDS
  "${@:2}" || {
    echo "== $1: failed after $((SECONDS - inizio)) s"
    return 1
  }
  echo "== $1: $((SECONDS - inizio)) s"
}

# The two sides run at once, each a chain of steps that share no mount,
# port or Wine prefix with the other's, about as long as each other on two
# cores; each writes its own log, shown when it ends.
#
# The first: the static build (with the heavy sections), the everyday
# build, the format and static checks on it, and the fuzzers.
primo() {
  passo release cmake --workflow --preset release &&
    passo linux cmake --workflow --preset linux &&
    passo lint scripts/lint.sh build/linux &&
    passo fuzz cmake --workflow --preset fuzz &&
    passo fuzzers scripts/fuzz.sh "${FUZZ_SECONDS:-15}"
}

# The second: Wine's prefixes (Wine makes one on first use and says so on
# standard error: made here, before any test reads that stream), both
# Windows programs and their archives, the 64-bit one's quick sections
# again with the code's assertions on, then the sanitizers and the Debian
# package. Through qemu-user, where each run of the 32-bit program costs
# about a minute, that one runs only what it alone can show (the
# windows-x86-qemu test preset; build/sezioni.md says what).
# Wine, unlike Windows, hides a file by its leading dot: told not to, it
# shows the hidden attribute as the tool sets it (not in the 32-bit prefix
# through qemu-user, where that costs minutes: its unit test says skipped).
prefisso() {
  "cmake/$1" wineboot --init >/dev/null 2>&1 || true
  [ "$1" = wine.sh ] || [ "$qemu32" = 0 ] || return 0
  "cmake/$1" reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f \
    >/dev/null 2>&1 || true
}
x86_qemu() {
  cmake --preset windows-x86 && cmake --build --preset windows-x86 &&
    ctest --preset windows-x86-qemu && cpack --preset windows-x86
}
secondo() {
  passo "the Wine prefixes" eval 'prefisso wine.sh; prefisso wine32.sh' &&
    passo windows-x64 cmake --workflow --preset windows-x64 &&
    passo "windows-x64, assertions on" \
      cmake --workflow --preset windows-x64-controlli || return 1
  if [ "$qemu32" = 1 ]; then
    echo "skipped: for the 32-bit program all but its unit tests and the" \
      "essentials (a run takes about a minute through qemu-user here)"
    passo windows-x86 x86_qemu
  else
    passo windows-x86 cmake --workflow --preset windows-x86
  fi &&
    passo "the Windows archives" scripts/pacchetti.sh windows &&
    passo sanitize cmake --workflow --preset sanitize &&
    passo "the Debian package" scripts/pacchetti.sh debian
}

inizio=$SECONDS
primo >"$log/primo" 2>&1 &
lato_primo=$!
secondo >"$log/secondo" 2>&1 &
lato_secondo=$!
esito=0
for lato in primo secondo; do
  pid=lato_$lato
  wait "${!pid}" || esito=1
  cat "$log/$lato"
done
cmake -P scripts/sezioni.cmake 2>&1 || esito=1
[ "$esito" = 0 ] || exit 1
echo "== the test command: $((SECONDS - inizio)) s, packages installed before"
