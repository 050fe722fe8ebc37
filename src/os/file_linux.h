// Copyright 2026 The tolbex developers.

#ifndef TOLBEX_OS_FILE_LINUX_H_
#define TOLBEX_OS_FILE_LINUX_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "os/sistema.h"

namespace tolbex {

// The moves and copies of the Linux system, as TSistema promises them; see
// PreparaCopia, PreparaSpostamento and TFileDaCollocare there.
//
// What is atomic, and where: a name that must not be replaced is given in
// one step (renameat2 with RENAME_NOREPLACE, else a hard link, else linkat of
// an unnamed file) wherever the file system offers one of them; where it
// offers none (exFAT through FUSE, SMB, SFTP without hard links) the name is
// reserved by an exclusive create and the file renamed over the
// reservation. A replacement with -s is one rename over the target; across
// file systems, an exchange, else a hard link that keeps the old target
// while the new file is renamed over it, else the old target moved aside
// just before the new file goes in.
//
// What a power cut leaves: a new file that replaces a target or stands in
// for the source of a move is flushed (fsync), with the folder that names
// it, before the old one goes; a plain copy is not.
std::unique_ptr<TFileDaCollocare> PreparaCopiaFile(
    const std::string& origine, const std::string& destinazione,
    TAvanzamento* avanzamento);
std::unique_ptr<TFileDaCollocare> PreparaSpostamentoFile(
    const std::string& origine, const std::string& destinazione,
    TAvanzamento* avanzamento);

// Nanoseconds of the steady clock (CLOCK_MONOTONIC), which the vDSO reads
// without a system call: TSistema::Nanosecondi, and the pace of a copy.
std::uint64_t NanosecondiMonotoni();

// The line of TSistema::MostraRiga, on standard error: here, beside the
// signal handlers that clear it should a signal end the run.
bool MostraRigaErrore(std::string_view riga);

}  // namespace tolbex

#endif  // TOLBEX_OS_FILE_LINUX_H_
