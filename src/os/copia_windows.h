// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_COPIA_WINDOWS_H_
#define TOLBEX_OS_COPIA_WINDOWS_H_

#include <windows.h>

#include <cstdint>
#include <vector>

#include "os/regole_windows.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

// What a copy carries on Windows, over open handles: the data, the named
// data streams, the extended attributes, the times and attributes.

// Copies the data of the open |da| to the open |a|, up to |totale| bytes:
// a read that finds the end sooner ends the copy there. Tells
// |avanzamento|, when not null, how far it is.
bool CopiaDati(HANDLE da, HANDLE a, std::uint64_t totale,
               TAvanzamento* avanzamento);

// As CopiaDati, for a sparse |da|: |a| made sparse, and only the stretches
// that hold data read and written, the holes between left holes, the size
// set at the end. Where |a| cannot be made sparse (FAT, exFAT) or |da|'s
// file system does not say where its data are, the whole data.
bool CopiaRada(HANDLE da, HANDLE a, std::uint64_t totale,
               TAvanzamento* avanzamento);

// The copy CopiaRada makes once it knows the stretches of |da| to copy,
// |tratti| (TrattiDaCopiare), on a sparse |a|: each of them read and
// written where it is, and the size set to |totale|, or to where a
// reading ended sooner (the source cut short meanwhile), the copy ending
// there.
bool CopiaTratti(HANDLE da, HANDLE a, const std::vector<TTratto>& tratti,
                 std::uint64_t totale, TAvanzamento* avanzamento);

// A named data stream of a file: its name, ":Zone.Identifier:$DATA" say,
// and its size.
struct TFlusso {
  TTesto nome;
  std::uint64_t dimensione;
};

// The named data streams of the open |file|, which a copy carries as the
// system's own copy carries them: none where the system lists none (a file
// system without streams, and Wine, which has none).
std::vector<TFlusso> FlussiNominati(HANDLE file);

// Gives the open |nuovo| the extended attributes of the open |sorgente|, as
// far as the file systems allow: those that cannot be set are left behind,
// as the system's own copy leaves them. None where the system shows none
// (Wine).
void CopiaAttributiEstesi(HANDLE sorgente, HANDLE nuovo);

// Sets the times and attributes |info| gives to the open |file|; a zero time
// is left as it is, and no attributes are the plain file's. The handle needs
// FILE_WRITE_ATTRIBUTES access.
bool ScriviAttributi(HANDLE file, FILE_BASIC_INFO info);

// The attributes a copy takes over from its source.
constexpr DWORD kAttributiCopiati =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace tolbex

#endif  // TOLBEX_OS_COPIA_WINDOWS_H_
