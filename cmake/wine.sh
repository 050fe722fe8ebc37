#!/bin/sh
# Runs a Windows program under Wine without Wine's own chatter on standard
# error and without the Mono and Gecko installers; 64-bit unless
# TOLBEX_WINE names another loader (wine32.sh).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -n "${TOLBEX_WINE:-}" ]; then
  exec "$TOLBEX_WINE" "$@"
fi
if command -v wine64 >/dev/null 2>&1; then
  exec wine64 "$@"
fi
exec /usr/lib/wine/wine64 "$@"
