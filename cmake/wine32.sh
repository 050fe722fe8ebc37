#!/bin/sh
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# Runs a 32-bit Windows program under Wine, in a prefix of its own: one made
# before wine32 was installed cannot start 32-bit programs.
export WINEPREFIX="${TOLBEX_WINEPREFIX32:-${HOME:-/root}/.wine-tolbex32}"
export TOLBEX_WINE=/usr/lib/wine/wine
exec "$(dirname "$0")/wine.sh" "$@"
