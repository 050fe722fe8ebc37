#!/usr/bin/env bash
# Installs whatever is missing (apt-get, as root), builds the presets and
# runs every test: Linux natively, then with the sanitizers; the format and
# static checks; each fuzzer for FUZZ_SECONDS (15 by default); Windows
# x86_64 under Wine, then i686 under 32-bit Wine; then the packages: the
# .deb and the two Windows .zip files.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ libgtest-dev googletest locales faketime
  clang clang-tidy clang-format libbenchmark-dev
  groff-base lintian binutils e2fsprogs exfat-fuse exfatprogs xfsprogs
  btrfs-progs attr acl iproute2 openssh-server openssh-client sshfs samba strace
  smbnetfs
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
# A kernel that does not start 32-bit x86 programs itself (some virtual
# machines) starts them through qemu-user, registered for this run only.
if ! /usr/lib/wine/wineserver32 --version >/dev/null 2>&1; then
  installa qemu-user-static
  binfmt=/proc/sys/fs/binfmt_misc
  [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
  [ -e "$binfmt/tolbex-i386" ] ||
    printf '%s' ':tolbex-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
      >"$binfmt/register"
  trap 'echo -1 >"$binfmt/tolbex-i386"' EXIT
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

# Wine makes its prefix on first use and says so on standard error; make it
# now, before any test reads that stream.
cmake/wine.sh wineboot --init >/dev/null 2>&1 || true
cmake/wine32.sh wineboot --init >/dev/null 2>&1 || true

# Warnings are errors here, for every preset, and only here: a first build
# with a newer compiler than ours must not fail on a new warning.
export TOLBEX_WARNINGS_AS_ERRORS=ON
cmake --workflow --preset release
cmake --workflow --preset linux
scripts/lint.sh build/linux
cmake --workflow --preset sanitize
cmake --workflow --preset fuzz
scripts/fuzz.sh "${FUZZ_SECONDS:-15}"
cmake --workflow --preset windows-x64
if [ "$qemu32" = 1 ]; then
  # Through qemu-user each run of the 32-bit program starts in about a
  # minute: its unit tests and the signal table (SIGKILL), not the quick
  # section's and the races' hundreds of runs.
  cmake --preset windows-x86
  cmake --build --preset windows-x86
  echo "skipped: the quick section and the races for the 32-bit program" \
    "(a run takes about a minute through qemu-user here)"
  # Wine through qemu-user dies in the case of one file under two names (the
  # 32-bit wineserver: "stack smashing detected") in most runs, whatever
  # the tool's code; the 64-bit program runs it.
  echo "skipped: the unit case of one file under two names for the 32-bit" \
    "program (Wine through qemu-user dies in it here)"
  GTEST_FILTER=-FileSystemTest.SameFileUnderTwoNames TOLBEX_QEMU=1 \
    ctest --preset windows-x86 -L 'unit|signals|clock'
  cpack --preset windows-x86
else
  cmake --workflow --preset windows-x86
fi
scripts/pacchetti.sh
