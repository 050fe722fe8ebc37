#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# Installs whatever is missing (apt-get, as root), then builds the presets
# and runs every test, in chains that run at once: the static release build
# with every Linux section; the format and static checks; the sanitizers,
# the fuzzers (FUZZ_SECONDS each, 15 by default) and the Debian package;
# the 64-bit Windows program (with the code's assertions on, then as
# released); the 32-bit one in its own prefix; then their archives; the
# tool for other processors, under qemu-user. Each check runs once on each
# kind of program it can differ on. Each step says how long it took and
# the processor time it used; build/sezioni.md, the table of which preset
# runs which section, is written and shown at the end.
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
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu
  g++-s390x-linux-gnu qemu-user qemu-user-static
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
log=$(mktemp -d)  # each chain's log
binfmt=/proc/sys/fs/binfmt_misc
registrate=()  # the entries of binfmt_misc this run made, gone at its end
fine() {
  local voce
  for voce in "${registrate[@]}"; do echo -1 >"$binfmt/$voce"; done
  rm -rf "$log"
}
trap fine EXIT
# registra NAME ENTRY: hands the programs that ENTRY (binfmt_misc's
# format, after the name) matches to its interpreter, for this run, as
# tolbex-NAME.
registra() {
  [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
  [ ! -e "$binfmt/tolbex-$1" ] || echo -1 >"$binfmt/tolbex-$1"
  printf ':tolbex-%s:%s' "$1" "$2" >"$binfmt/register"
  registrate+=("tolbex-$1")
}
# The sanitizers' runtime for the clang that is installed (14 on Debian 12).
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
installa "libclang-rt-$clang_major-dev"

# The locales the tests read real settings from.
for locale in $(cat tests/locali.txt); do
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

# cpu: sets cpu_usati to the processor seconds this shell's waited-for
# children have used.
cpu() {
  local t
  t=$(mktemp)
  times >"$t"
  cpu_usati=$(awk 'NR == 2 { gsub(/[ms]/, " ")
    printf "%d", $1 * 60 + $2 + $3 * 60 + $4 }' "$t")
  rm -f "$t"
}
# passo NAME COMMAND...: runs COMMAND and says how long NAME took, and how
# many processor seconds.
passo() {
  local inizio=$SECONDS prima
  cpu
  prima=$cpu_usati
  "${@:2}" || {
    echo "== $1: failed after $((SECONDS - inizio)) s"
    return 1
  }
  cpu
  echo "== $1: $((SECONDS - inizio)) s, $((cpu_usati - prima)) s of processor"
}

# The chains below run at once, each a sequence of steps that shares no
# mount, port or Wine prefix with another chain while both run; each writes
# its own log, shown when it ends. On two cores the machine is busy
# throughout: where one chain waits (on a server, a held run, Wine), the
# others go on.
#
# The static release build: everything on Linux, the heavy sections among
# them, and the fixed-clock ones through the tool's dynamic twin; then that
# build installed as the README says, in a mount namespace of its own, and
# the shells' completions met as a new user meets them.
catena_release() {
  passo release cmake --workflow --preset release &&
    passo "the source install" scripts/pacchetti.sh sorgente build/release
}
# The format and static checks, on the compile commands of the everyday
# build (configured, nothing built).
catena_lint() {
  passo lint eval 'cmake --preset linux >/dev/null && scripts/lint.sh build/linux'
}
# The sanitizers on the unit tests and quick sections, then the same
# build's fuzzers, then the Debian package as a distribution builds it.
catena_sanitari() {
  passo sanitize cmake --workflow --preset sanitize &&
    passo fuzzers scripts/fuzz.sh "${FUZZ_SECONDS:-15}" &&
    passo "the Debian package" scripts/pacchetti.sh debian
}

# Wine makes a prefix on first use and says so on standard error: each is
# made here, before any test reads that stream, once per machine and
# version of Wine (a mark in the prefix says for which). Wine, unlike
# Windows, hides a file by its leading dot: told not to, it shows the
# hidden attribute as the tool sets it.
# prefisso SCRIPT PREFIX: the prefix PREFIX that cmake/SCRIPT runs in.
prefisso() {
  local fatto=$2/.tolbex-fatto versione
  versione="$(/usr/lib/wine/wine64 --version) $(stat -c %Y /usr/share/wine/wine.inf), dot files shown"
  [ "$(cat "$fatto" 2>/dev/null)" != "$versione" ] || return 0
  "cmake/$1" wineboot --init >/dev/null 2>&1 || true
  "cmake/$1" reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f \
    >/dev/null 2>&1 || true
  printf '%s\n' "$versione" >"$fatto"
}
# The 64-bit program: its unit tests and quick sections with the code's
# assertions on (a Debug build), then the release program, the one the zip
# holds, with the heavy sections and the essentials.
catena_wine64() {
  passo "the 64-bit Wine prefix" prefisso wine.sh "${WINEPREFIX:-$HOME/.wine}" &&
    passo "windows-x64, assertions on" \
      cmake --workflow --preset windows-x64-controlli &&
    passo windows-x64 eval 'cmake --preset windows-x64 &&
      cmake --build --preset windows-x64 --target tolbex tolbex_tieni &&
      ctest --preset windows-x64 && cpack --preset windows-x64'
}
# The 32-bit program, in its own prefix: its unit tests and quick sections,
# what its sizes and layouts could change; through qemu-user, where each
# run costs seconds of processor (the quick section, over two minutes),
# its unit tests and the essentials (the windows-x86-qemu test preset;
# build/sezioni.md says what).
catena_wine32() {
  local prova=windows-x86
  if [ "$qemu32" = 1 ]; then
    echo "skipped: for the 32-bit program its quick section, but for the" \
      "essentials (through qemu-user a run costs seconds of processor here)"
    prova=windows-x86-qemu
  fi
  passo "the 32-bit Wine prefix" prefisso wine32.sh \
    "${TOLBEX_WINEPREFIX32:-$HOME/.wine-tolbex32}" &&
    passo windows-x86 eval 'cmake --preset windows-x86 &&
      cmake --build --preset windows-x86 && ctest --preset "$prova" &&
      cpack --preset windows-x86'
}
# The tool for other processors, built by Debian's cross compilers and run
# under qemu-user, one after another: 64-bit ARM, 32-bit ARM and x86 (with
# 64-bit time), and s390x, big-endian: what the sign of char, the size of
# time_t, the x87's arithmetic and the byte order could change. Each runs
# its unit tests and its quick and fixed-clock sections.
catena_processori() {
  local p fallito=0
  for p in arm64 armhf i386 s390x; do
    passo "linux-$p" cmake --workflow --preset "linux-$p" || fallito=1
  done
  return "$fallito"
}
# The Windows archives, once both Windows chains have passed: a chain too,
# so that the processor time it reports is its own.
catena_archivi() {
  passo "the Windows archives" scripts/pacchetti.sh windows
}

inizio=$SECONDS
esito=0
# avvia CHAIN: starts CHAIN, its output to its log.
avvia() {
  "catena_$1" >"$log/$1" 2>&1 &
  eval "pid_$1=$!"
}
# attendi CHAIN...: waits for each CHAIN to end and shows its log.
attendi() {
  local catena pid
  for catena in "$@"; do
    pid=pid_$catena
    wait "${!pid}" || esito=1
    cat "$log/$catena"
  done
}
avvia release
avvia lint
avvia sanitari

# A kernel that does not start 32-bit x86 programs itself (some virtual
# machines) starts them through qemu-user, registered for this run only;
# TOLBEX_QEMU32=1 asks for that path where the kernel would start them,
# to try it there. An entry of binfmt_misc for them, this run's or one left
# by another, comes before the kernel's own loader: wherever one is on,
# 32-bit programs run through qemu-user.
qemu32=0
for voce in "$binfmt"/*; do
  grep -qx enabled "$voce" 2>/dev/null &&
    grep -q '^interpreter .*qemu-i386' "$voce" && qemu32=1
done
if [ "$qemu32" = 0 ] && { [ "${TOLBEX_QEMU32:-0}" = 1 ] ||
  ! /usr/lib/wine/wineserver32 --version >/dev/null 2>&1; }; then
  registra i386 'M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F'
  qemu32=1
fi
[ "$qemu32" = 0 ] ||
  echo "32-bit programs start through qemu-user here (the kernel does not run them, or binfmt_misc sends them there)"
# A program for another processor starts through qemu-user where
# binfmt_misc hands it there, as the unit tests' death tests start theirs
# again: Debian's qemu-user-static lists the entries (/usr/lib/binfmt.d),
# which systemd registers where it runs; as root this run registers those
# that are not on, for itself.
if [ "$(id -u)" = 0 ]; then
  for p in aarch64 arm s390x; do
    grep -qx enabled "$binfmt/qemu-$p" 2>/dev/null && continue
    voce=$(cat "/usr/lib/binfmt.d/qemu-$p.conf") || exit 1
    registra "$p" "${voce#:qemu-$p:}"
  done
fi
avvia processori
avvia wine64
avvia wine32
attendi wine64 wine32
# The archives, once both Windows programs are built.
if [ "$esito" = 0 ]; then
  avvia archivi
  attendi archivi
fi
attendi release lint sanitari processori
cmake -P scripts/sezioni.cmake 2>&1 || esito=1
# A test run as root that took /dev/null's name would break the machine
# for whatever runs after it.
[ -c /dev/null ] || {
  echo "/dev/null is no longer a device: a step replaced it" >&2
  esito=1
}
[ "$esito" = 0 ] || exit 1
echo "== the test command: $((SECONDS - inizio)) s, packages installed before"
