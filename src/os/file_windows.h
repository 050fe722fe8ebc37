// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_FILE_WINDOWS_H_
#define TOLBEX_OS_FILE_WINDOWS_H_

#include <windows.h>

#include <memory>

#include "os/nomi_windows.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

// The new file of TSistema::NuovoFile on Windows: made under a hidden name
// of the tool's, marked for deletion, which the system removes however the
// run ends; written by the tool's own loop with the source's named
// streams and extended attributes; named through its handle. The source and
// every name are found in the folders of |cartelle|, which must outlive the
// file, as must |causa|, where a failure is noted.
std::unique_ptr<TNuovoFile> NuovoFileWindows(TCartelle* cartelle,
                                             const TTesto& origine,
                                             const TTesto& destinazione,
                                             TScopo scopo,
                                             TRegistroCausa* causa);

// How the open |file| stands: who it is (the volume's serial number and
// the file identifier), its size, when it last changed.
bool LeggiImpronta(HANDLE file, TImpronta* impronta);

// Who |posto| leads to, links followed: |impronta|'s volume and file only.
bool IdentitaDi(const TPosto& posto, TImpronta* impronta);

}  // namespace tolbex

#endif  // TOLBEX_OS_FILE_WINDOWS_H_
