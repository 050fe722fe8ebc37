// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_REGOLE_WINDOWS_H_
#define TOLBEX_OS_REGOLE_WINDOWS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "os/testo.h"

namespace tolbex {

// Windows' rules that Wine does not keep, written without the system's
// headers so that both systems build and test them: the codes are the
// system's own numbers.

// True when a reparse point with |etichetta| stands for another name (a
// symbolic link, a junction: the tag's name-surrogate bit), and so is moved
// as a link. Other reparse points (cloud placeholders, deduplicated or
// compressed files) hold a file's data, and are moved as the file.
bool EUnCollegamento(std::uint32_t etichetta);

// True when the console event |evento| ends a run: Ctrl+C, Ctrl+Break, the
// console closed, the system shutting down. A user logging off does not: a
// run that a service started must outlive the log-off of whoever it was,
// and the system ends a user's own programs at log-off anyway.
bool EventoTermina(std::uint32_t evento);

// How many milliseconds to wait before trying again, the |tentativo|-th
// time (from 1), a call that destroys nothing and failed with the system
// error |errore|; -1 when it is not tried again. Only sharing and lock
// violations are: a file just written is held for a moment by whoever
// looks at new files (antivirus, the indexer, a sync client). Bounded: a
// few tries, a fraction of a second in all.
int AttesaPerRitentare(std::uint32_t errore, int tentativo);

// |percorso|, a full path as GetFullPathNameW gives it, in the form that
// takes it past MAX_PATH: C:\a as \\?\C:\a, \\server\share\a as
// \\?\UNC\server\share\a. A path that has its prefix already, or names a
// device (\\.\), is left as it is.
TTesto PercorsoEsteso(TVistaTesto percorso);

// The path by which a folder or a file given as |scritto| is opened,
// |completo| being its full path (GetFullPathNameW's): |scritto| itself
// while the full path stays short of |limite| characters (MAX_PATH, less
// what a folder's path must leave for a name), else the full path in its
// \\?\ form (PercorsoEsteso), which alone goes past MAX_PATH where the
// system is not told to take long paths. The full path's length is what
// counts: a short relative name under a long current folder goes past it.
TTesto PercorsoDaAprire(TVistaTesto scritto, TVistaTesto completo,
                        std::size_t limite);

// True when |nome| holds a colon that is not its drive's (C:, \\?\C:): on
// Windows "a:b" names the stream b of the file a, so such a name would
// put the data in a stream of another file.
bool NomeConFlusso(TVistaTesto nome);

// True when Windows reads |parte|, the last part of a name, as a device's
// name: CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to LPT9 (with ¹, ², ³
// too), in either case, alone or with an extension and spaces before it
// ("nul.txt", "con .b.txt"). A file of such a name is one that ordinary
// programs cannot open: the tool makes none.
bool NomeDiDispositivo(TVistaTesto parte);

// True when a rename by FileRenameInformationEx answered |stato|, an
// NTSTATUS, because the system or the file system does not know that class
// or its flags: not implemented, not supported, an unknown class, an
// invalid parameter, and the invalid device request of file systems of
// other makers. The older class is tried then. Any other status is the
// rename's own answer.
bool ClasseIgnota(std::uint32_t stato);

// True when a new file whose attributes are |nuovo|, made from a source
// whose attributes are |origine| (FileAttributes, both), keeps the
// source's encryption (EFS): the source is not encrypted, or the new file
// is. Asked to be made encrypted, a new file on a volume without EFS (FAT,
// exFAT, most shares) is not: it would hold the source's data in plain,
// and the copy, or the move across volumes, is refused, as the system's
// own copy refuses it.
bool CifraturaMantenuta(std::uint32_t origine, std::uint32_t nuovo);

// A stretch of a file: where it begins and how long it is, in bytes.
struct TTratto {
  std::uint64_t inizio = 0;
  std::uint64_t lunghezza = 0;

  friend bool operator==(const TTratto&, const TTratto&) = default;
};

// What a copy of a sparse file |totale| bytes long reads and writes, from
// the stretches its file system says hold data (FSCTL_QUERY_ALLOCATED_RANGES,
// in order): those stretches, cut at |totale|; the rest are holes, left so.
std::vector<TTratto> TrattiDaCopiare(const std::vector<TTratto>& allocati,
                                     std::uint64_t totale);

}  // namespace tolbex

#endif  // TOLBEX_OS_REGOLE_WINDOWS_H_
