// Copyright 2026 The tolbex developers.

#ifndef TOLBEX_OS_FILE_WINDOWS_H_
#define TOLBEX_OS_FILE_WINDOWS_H_

#include <windows.h>

#include <memory>

#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

// The new file of TSistema::NuovoFile on Windows: made under a hidden name
// of the tool's, marked for deletion, which the system removes however the
// run ends; written by the tool's own loop with the source's named
// streams and extended attributes; named through its handle.
std::unique_ptr<TNuovoFile> NuovoFileWindows(const TTesto& origine,
                                             const TTesto& destinazione,
                                             TScopo scopo);

// How the open |file| stands: who it is (the volume's serial number and
// the file identifier), its size, when it last changed.
bool LeggiImpronta(HANDLE file, TImpronta* impronta);

// Who |nome| leads to, links followed: |impronta|'s volume and file only.
bool IdentitaDi(const TTesto& nome, TImpronta* impronta);

}  // namespace tolbex

#endif  // TOLBEX_OS_FILE_WINDOWS_H_
