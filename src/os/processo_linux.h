// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_PROCESSO_LINUX_H_
#define TOLBEX_OS_PROCESSO_LINUX_H_

#include <string_view>

namespace tolbex {

// Writes all of |dati| to |fd|, going on after short writes and signals.
// Returns 0 or errno.
int ScriviTutto(int fd, std::string_view dati);

// Whether descriptor |fd| (0, 1 or 2) was closed when the process started;
// PreparaProcesso has put /dev/null there since.
bool StandardChiuso(int fd);

}  // namespace tolbex

#endif  // TOLBEX_OS_PROCESSO_LINUX_H_
