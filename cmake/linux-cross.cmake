# Copyright 2027 The tolbex developers.
# SPDX-License-Identifier: MIT
# Cross build for Linux on another processor with Debian's cross compilers
# (g++-TRIPLE, TOLBEX_TRIPLE: aarch64-linux-gnu, arm-linux-gnueabihf,
# i686-linux-gnu, s390x-linux-gnu); programs and tests run under qemu-user
# (qemu.sh).
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${TOLBEX_TRIPLE}")
set(CMAKE_C_COMPILER ${TOLBEX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOLBEX_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${TOLBEX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every program linked statically, the tests too: qemu-user runs them with
# nothing of the target's system beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The compiler checks' own projects are given the triple too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOLBEX_TRIPLE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu.sh)
