# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# The mingw-w64 compilers with the POSIX thread model (GoogleTest needs
# std::thread), linked statically so the .exe needs nothing beside it.
set(CMAKE_C_COMPILER ${TOLBEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOLBEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TOLBEX_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TOLBEX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No time stamp in the program's header: two builds give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
