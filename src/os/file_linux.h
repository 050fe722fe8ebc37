// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_FILE_LINUX_H_
#define TOLBEX_OS_FILE_LINUX_H_

#include <sys/stat.h>

#include <memory>
#include <string>

#include "os/nomi_linux.h"
#include "os/sistema.h"

namespace tolbex {

// The new file of TSistema::NuovoFile on Linux: an unnamed file
// (O_TMPFILE) where the file system allows, else made under a hidden name
// that a signal ending the run removes; for a move, a link is made as a
// link. Named by linkat (an unnamed file) or by a rename. The source and
// every name are found in the folders of |cartelle|, which must outlive
// the file. The kernel's steps of the copy are paced by the clock of
// |sistema|, and a failure is noted in its record (TSistema::Causa).
std::unique_ptr<TNuovoFile> NuovoFileLinux(TCartelle* cartelle,
                                           const std::string& origine,
                                           const std::string& destinazione,
                                           TScopo scopo, TSistema* sistema);

// How the file that |st| describes stands: its device and inode, size and
// change time.
TImpronta ImprontaDi(const struct stat& st);

}  // namespace tolbex

#endif  // TOLBEX_OS_FILE_LINUX_H_
