// Copyright 2026 The tolbex developers.

#ifndef TOLBEX_OS_NOMI_LINUX_H_
#define TOLBEX_OS_NOMI_LINUX_H_

#include <functional>
#include <string>

#include "os/sistema.h"

namespace tolbex {

// Names on Linux: hidden names of the tool's, renames that never replace,
// and making names durable. Each answers false with errno when it fails.

// The folder that holds |nome|, as a path to open: "." for none.
std::string Cartella(const std::string& nome);

// A hidden name of the tool's in |cartella| (CreaNascosto's rule), made by
// |crea|, which fails with EEXIST when the name is taken. The name, or the
// empty text with errno set by |crea|.
std::string CreaNascostoIn(const std::string& cartella,
                           const std::function<bool(const char*)>& crea);

// True when |cartella| keeps its entries (append-only or immutable), so that
// a name made there could never be taken away again.
bool TieneLeVoci(const std::string& cartella);

// Makes what the open |fd| holds durable: on stable storage, should the
// power go. Where the file system has nothing to flush (EINVAL), there is
// nothing to wait for.
bool Durevole(int fd);

// Makes the entries of |cartella| durable, so that a name just given there
// outlives a power cut.
bool CartellaDurevole(const std::string& cartella);

// Makes the new, empty file |nome|, which must not exist yet: a name
// reserved (EEXIST: taken).
bool Riserva(const char* nome);

// True when |errore|, from renameat2, says that the file system (or the
// kernel, or a filter of system calls) does not know the flag asked for.
bool SenzaFlag(int errore);

// True when |errore|, from link, says that the file system has no hard
// links (exFAT, FAT, many FUSE and network file systems).
bool SenzaCollegamenti(int errore);

// Renames |da| to |a|, which is never replaced: RENAME_NOREPLACE, else a
// hard link and the old name removed. kOccupato when |a| is taken;
// kInPiuPassi, nothing changed, where the file system has neither; kFallito
// with errno set.
TEsito RinominaSenzaSostituire(const char* da, const char* a);

}  // namespace tolbex

#endif  // TOLBEX_OS_NOMI_LINUX_H_
