// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_COPIA_LINUX_H_
#define TOLBEX_OS_COPIA_LINUX_H_

#include <sys/types.h>

#include "os/sistema.h"

namespace tolbex {

// Copies the data of the regular file open as |sorgente|, up to
// |dimensione|, its size when the copy began, to the same places of the new
// file |destinazione|, one stretch of data at a time: holes stay holes, and
// the copy takes time in proportion to the data. By the kernel where it can
// (which also lets the file system share blocks), else through a buffer.
// What is appended meanwhile is left out; a read that finds the source's
// end sooner ends the copy there, with nothing added. A source whose size
// is 0 (a file of /proc) is copied to the end of what it gives. |avanzamento|,
// when not null, is told how far it is, a few times a second, the kernel's
// steps sized by |orologio|'s steady clock to come back that often, for as long
// as it listens (TAvanzamento::Ascolta); then in the largest steps. False, with
// errno, on failure.
bool CopiaDati(int sorgente, int destinazione, off_t dimensione,
               TAvanzamento* avanzamento, TSistema* orologio);

}  // namespace tolbex

#endif  // TOLBEX_OS_COPIA_LINUX_H_
