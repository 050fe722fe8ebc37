// Copyright 2026 The tolbex developers.

#ifndef TOLBEX_OS_NOMI_LINUX_H_
#define TOLBEX_OS_NOMI_LINUX_H_

#include <functional>
#include <string>

namespace tolbex {

// Names on Linux: hidden names of the tool's, renames that never replace,
// and making names durable. Each answers false with errno when it fails.

// The folder that holds |nome|, as a path to open: "." for none.
std::string Cartella(const std::string& nome);

// Calls |crea| with new hidden names in |cartella| (".tolbex-" and six
// random letters and digits) until one is not taken (|crea| failing with
// EEXIST). Returns that name in |nome|, or false when |crea| fails for
// another reason.
bool CreaNascosto(const std::string& cartella, std::string* nome,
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

// Renames |da| to |a|, which is never replaced, in one step where the file
// system can: RENAME_NOREPLACE, else a hard link and the old name removed.
// Where it has neither, the name is reserved by an exclusive create, which
// those file systems honour too, and the file renamed over the
// reservation; a crash in between leaves the reservation, an empty file,
// under the name.
bool RinominaSenzaSostituire(const char* da, const char* a);

}  // namespace tolbex

#endif  // TOLBEX_OS_NOMI_LINUX_H_
