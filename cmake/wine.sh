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
if [ -n "${TOLBEX_WINE:-}" ]; then
  exec "$TOLBEX_WINE" "$@"
fi
if command -v wine64 >/dev/null 2>&1; then
  exec wine64 "$@"
fi
exec /usr/lib/wine/wine64 "$@"
