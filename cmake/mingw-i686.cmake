# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# Cross build for 32-bit Windows with mingw-w64; tests run under 32-bit Wine,
# in a prefix of its own. SSE2 floating point, as on x86_64 (every Windows
# since 8 requires SSE2): the x87 unit's 80-bit intermediates would round
# dates and times otherwise than the 64-bit program does.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TOLBEX_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine32.sh)
