// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_SEGNALI_LINUX_H_
#define TOLBEX_OS_SEGNALI_LINUX_H_

namespace tolbex {

// The signals whose default action ends the process (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time ones and the others),
// and what they must undo before it ends: the named temporary of a copy,
// and the progress line on standard error.

// Makes those signals remove the named temporary and clear the line first;
// those that the user set to be ignored, or to a handler, stay so. Once per
// process; later calls do nothing.
void PreparaSegnali();

// The named temporary that such a signal removes, |nome| in the folder
// |cartella| (a descriptor), or null for none. The text and the descriptor
// must stay as they are until it is replaced.
void TemporaneoDaTogliere(int cartella, const char* nome);

// Whether a line shows on standard error, which such a signal clears.
void RigaMostrata(bool mostrata);

// True while the process is in the foreground of the terminal that standard
// error is, or when that cannot be asked (the terminal is not the
// process's controlling one): a line may be written there. Safe in a
// signal handler.
bool InPrimoPiano();

// Holds those signals back until as many Rilascia as Trattieni were called:
// a step (TSistema::IniziaPasso) is not cut in half; a signal that comes
// meanwhile acts afterwards. Only the outermost pair asks the system.
void TrattieniSegnali();
void RilasciaSegnali();

// Whether the signals are held back now.
bool SegnaliTrattenutiOra();

}  // namespace tolbex

#endif  // TOLBEX_OS_SEGNALI_LINUX_H_
