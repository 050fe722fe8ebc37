#!/bin/sh
# Copyright 2027 The tolbex developers.
# SPDX-License-Identifier: MIT
# Runs a Linux program built for another processor under qemu-user, the
# emulator for the processor its ELF header names. The emulator is the
# dynamically linked one (qemu-user), which asks the host's C library for
# the time it gives the program: faketime, which preloads its library into
# what it runs, sets the clock of the program through it, static though the
# program is. TOLBEX_LOCPATH, when set, is the program's LOCPATH (locale
# data in its own byte order) and nobody else's.
machine=$(od -An -tx1 -j18 -N2 "$1" 2>/dev/null | tr -d ' \n')
case $machine in
  b700) qemu=qemu-aarch64 ;;
  2800) qemu=qemu-arm ;;
  0300) qemu=qemu-i386 ;;
  0016) qemu=qemu-s390x ;;
  *)
    echo "qemu.sh: $1: not a program for a processor this knows" >&2
    exit 126
    ;;
esac
if [ -n "${TOLBEX_LOCPATH:-}" ]; then
  export QEMU_SET_ENV="LOCPATH=$TOLBEX_LOCPATH"
fi
exec "$qemu" "$@"
