// Copyright 2026 The tolbex developers.

#ifndef TOLBEX_OS_NOMI_WINDOWS_H_
#define TOLBEX_OS_NOMI_WINDOWS_H_

#include <windows.h>

#include "os/testo.h"

namespace tolbex {

// Names on Windows: a file renamed, or marked for deletion, through its
// open handle, and the folder hidden names are made in.

// True when |errore| says that the target's name is taken.
bool Occupato(DWORD errore);

// Gives the open |file| the name |nome|, replacing what has it only when
// |sostituendo|. The handle needs DELETE access.
bool RinominaFile(HANDLE file, const TTesto& nome, bool sostituendo);

// Marks the open |file| to be deleted when its last handle closes, or takes
// the mark back. The handle needs DELETE access.
bool SegnaDaCancellare(HANDLE file, bool cancellare);

// The folder of |nome|, with its separator: where hidden names beside it
// are made (CreaNascosto).
TTesto CartellaConSeparatore(const TTesto& nome);

}  // namespace tolbex

#endif  // TOLBEX_OS_NOMI_WINDOWS_H_
