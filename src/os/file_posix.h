// Copyright 2026 The tolbex developers.

#ifndef TOLBEX_OS_FILE_POSIX_H_
#define TOLBEX_OS_FILE_POSIX_H_

#include <string>

#include "os/sistema.h"

namespace tolbex {

// The moves and copies of the POSIX system, as TSistema promises them; see
// Sposta, Copia and Sostituisci there.
//
// What is atomic, and where: a name that must not be replaced is given in
// one step (renameat2 with RENAME_NOREPLACE, else a hard link, else linkat of
// an unnamed file) wherever the file system offers one of them; where it
// offers none (exFAT, FAT and many FUSE file systems) the name is looked for
// just before a plain rename, so that only a file made in that instant
// could be lost. A replacement with -s is one rename over the target.
//
// What a power cut leaves: a new file that replaces a target or stands in
// for the source of a move is flushed (fsync), with the folder that names
// it, before the old one goes; a plain copy is not.
bool SpostaFile(const std::string& origine, std::string* destinazione,
                const TAltroNome& altro);
bool CopiaFile(const std::string& origine, std::string* destinazione,
               const TAltroNome& altro);
bool SostituisciFile(const std::string& origine,
                     const std::string& destinazione, bool copia);

}  // namespace tolbex

#endif  // TOLBEX_OS_FILE_POSIX_H_
