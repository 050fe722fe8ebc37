// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_SEGNALI_WINDOWS_H_
#define TOLBEX_OS_SEGNALI_WINDOWS_H_

#include <string_view>

namespace tolbex {

// Windows' console events in the place of Linux's signals: Ctrl+C,
// Ctrl+Break and the console closed, which end a run once no step is under
// way, the progress line cleared first.

// Puts the console's handler in. Once, at start-up.
void PreparaEventi();

// A step begins or ends (TSistema::IniziaPasso): the handler waits for the
// outermost to end. Steps nest, on the tool's one thread.
void IniziaPassoWindows();
void FinisciPassoWindows();

// Whether a step is under way.
bool PassoInCorso();

// Writes |riga| to the console that standard error is, from the start of
// its line, spaces covering what is left of a longer line before it, and
// sets the cursor back to the start: the line the handler clears. False
// when it could not.
bool ScriviRiga(std::wstring_view riga);

// Whether a line of ScriviRiga shows.
bool RigaMostrata();

}  // namespace tolbex

#endif  // TOLBEX_OS_SEGNALI_WINDOWS_H_
