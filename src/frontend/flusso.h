// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_FRONTEND_FLUSSO_H_
#define TOLBEX_FRONTEND_FLUSSO_H_

#include <vector>

#include "frontend/console.h"
#include "frontend/opzioni.h"
#include "os/locale.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

// The state of the main flow, process-wide; EseguiFlusso sets all of it.
extern bool Continua;       // the go-on flag: cleared by the first failed check
extern TTesto NomeFile;     // the source name, as typed
extern TTesto NuovoNome;    // the target name being built
extern TTesto FormatoData;  // the option text under examination: -d's, then
                            // -n's, of which only emptiness counts
extern TOpzioni Opzioni;    // the option arguments

// What a run leaves unsaid on standard output, for a person at a terminal.
struct TDaDire {
  std::vector<TTesto> nomi;  // the file names before the last, passed over
  TOpzioni ignote;           // the options it does not know, passed over
  TOpzioni unite;  // known options with letters after them, passed over
  TTesto rimasto;  // where an old target's data stayed hidden, or empty
  TCausa causa;    // why the copy or rename failed; kNessuna otherwise
};

// The main flow, once per run, one straight sequence of steps, each taken
// while Continua holds: the usage text with fewer than two |argomenti|;
// otherwise the scan, the checks, the new name, the target, the rename or
// copy and one message; always the closing empty line. The date part is
// written with the settings of |locale|, the settings locale, read into
// ProcessFormatSettings when the date step runs (kept as they are when
// |locale| is null), and with its eras. Failed checks are reported by
// message; a failed console write raises EInOutError, a clock outside the
// calendar EConvertError. Returns what standard output left unsaid.
TDaDire EseguiFlusso(TSistema* sistema, TFonteLocale* locale, TConsole* console,
                     const std::vector<TTesto>& argomenti);

// The whole run: the main flow and the last write-out of standard output,
// or, after a failure that nothing in the flow handles (any exception, one
// of the C++ library's among them), the error report on standard error.
// Returns the exit code: 0, or 1 after the error report.
int EseguiProcesso(TSistema* sistema, TFonteLocale* locale, TConsole* console,
                   const std::vector<TTesto>& argomenti);

}  // namespace tolbex

#endif  // TOLBEX_FRONTEND_FLUSSO_H_
