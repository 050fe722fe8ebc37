// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_PROCESSO_WINDOWS_H_
#define TOLBEX_OS_PROCESSO_WINDOWS_H_

#include <windows.h>

#include <string_view>

namespace tolbex {

// Writes all of |dati| to |handle|. Returns 0 or the system's error code; a
// write that takes nothing (a full non-blocking pipe) is a failure, not a
// reason to try for ever.
int ScriviTutto(HANDLE handle, std::string_view dati);

}  // namespace tolbex

#endif  // TOLBEX_OS_PROCESSO_WINDOWS_H_
