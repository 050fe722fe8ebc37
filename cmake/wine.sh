#!/bin/sh
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# Runs a Windows program under Wine without Wine's own chatter on standard
# error (TOLBEX_WINEDEBUG, when set, says what Wine may say instead: its
# WINEDEBUG) and without the Mono and Gecko installers; 64-bit unless
# TOLBEX_WINE names another loader (wine32.sh). A program that crashes ends
# there, without Wine's debugger, which would wait for ever with the test's
# output still open.
export WINEDEBUG="${TOLBEX_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# Where the kernel starts 32-bit programs through qemu-user, qemu gives them
# the whole 4 GiB by default, and 32-bit Wine then reserves what lies above
# 2 GiB 64 KiB at a time, each try missed and made again smaller: 65,000
# mmap calls, a minute of processor at every start. Given 2 GiB and the
# 16 MiB above it that Wine needs (its stack goes there), a start takes
# seconds. A kernel that starts them itself does not read this.
export QEMU_RESERVED_VA="${QEMU_RESERVED_VA:-0x81000000}"
if [ -n "${TOLBEX_WINE:-}" ]; then
  exec "$TOLBEX_WINE" "$@"
fi
if command -v wine64 >/dev/null 2>&1; then
  exec wine64 "$@"
fi
exec /usr/lib/wine/wine64 "$@"
