// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_NOMI_LINUX_H_
#define TOLBEX_OS_NOMI_LINUX_H_

#include <functional>
#include <string>
#include <vector>

#include "os/sistema.h"

namespace tolbex {

// Names on Linux: the folders of a run, hidden names of the tool's, renames
// that never replace, and making names durable. Each answers false with
// errno when it fails.

// A name as the *at calls take it: the descriptor of the folder that holds
// it, and its last part, which points into the text it was found in (and
// so the very pointer a system call is given).
struct TPosto {
  int cartella = -1;  // -1 when the folder could not be opened
  const char* nome = "";
};

// The folders one run works in, each resolved once: the first time a name
// in it comes, its path is opened (O_PATH), and every later call acts in
// the folder found then, wherever the path leads by now (a link of the path
// changed, a folder renamed or put in another's place). A folder whose path
// goes on from one resolved already (a date part that leads into a
// subfolder) is found from that one. Closed with the run.
class TCartelle {
 public:
  TCartelle() = default;
  TCartelle(const TCartelle&) = delete;
  TCartelle& operator=(const TCartelle&) = delete;
  ~TCartelle();

  // The folder |percorso| (the current folder for the empty path): its
  // descriptor, or -1 with errno as its opening set it, then and ever after.
  int Cartella(const std::string& percorso);

  // Where |nome| is: its folder (CartellaDi) and its last part, which
  // points into |nome|. On failure, the folder -1 and errno set.
  TPosto Posto(const std::string& nome);

 private:
  struct TVoce {
    std::string percorso;
    int fd;      // -1: could not be opened
    int errore;  // what the opening said, then
  };
  std::vector<TVoce> voci_;
};

// A hidden name of the tool's in the folder |cartella| (CreaNascosto's
// rule), made by |crea| from the last part it is given, which fails with
// EEXIST when the name is taken. The name, or the empty text with errno
// set by |crea|.
std::string CreaNascostoIn(int cartella,
                           const std::function<bool(const TPosto&)>& crea);

// True when the folder |cartella| keeps its entries (append-only or
// immutable), so that a name made there could never be taken away again.
bool TieneLeVoci(int cartella);

// Makes what the open |fd| holds durable: on stable storage, should the
// power go. Where the file system has nothing to flush (EINVAL), there is
// nothing to wait for.
bool Durevole(int fd);

// Makes the entries of the folder |cartella| durable, so that a name just
// given there outlives a power cut.
bool CartellaDurevole(int cartella);

// Makes the new, empty file |posto|, which must not exist yet: a name
// reserved (EEXIST: taken). ApriRiserva gives its descriptor, open for
// writing, or -1.
bool Riserva(const TPosto& posto);
int ApriRiserva(const TPosto& posto);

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
TEsito RinominaSenzaSostituire(const TPosto& da, const TPosto& a);

// The path under /proc that leads to |posto| through its folder's
// descriptor, for the calls that have no *at form (the l*xattr ones).
std::string PercorsoProc(const TPosto& posto);

}  // namespace tolbex

#endif  // TOLBEX_OS_NOMI_LINUX_H_
