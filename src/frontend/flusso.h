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
extern TTesto FormatoData;  // the option text under examination
extern TOpzioni Opzioni;    // the option arguments
extern TTesto Rimasto;      // where an old target stayed hidden, or empty

// The main flow, once per run: the usage text with fewer than two
// |argomenti|; otherwise the checks, the new name, the rename or copy and
// one message; always the closing empty line. The date part is written
// with the settings of |locale|, the settings locale, read into
// ProcessFormatSettings when the date step runs (kept as they are when
// |locale| is null), and with its eras.
// Failed checks are reported by message; a failed console write raises
// EInOutError, a clock outside the calendar EConvertError. A replacement
// whose old target could be neither put back nor removed sets Rimasto.
void EseguiFlusso(TSistema* sistema, TFonteLocale* locale, TConsole* console,
                  const std::vector<TTesto>& argomenti);

// The whole run: the main flow and the last write-out of standard output,
// or, after a failure that nothing in the flow handles (any exception, one
// of the C++ library's among them), the error report on standard error.
// Returns the exit code: 0, or 1 after the error report.
int EseguiProcesso(TSistema* sistema, TFonteLocale* locale, TConsole* console,
                   const std::vector<TTesto>& argomenti);

}  // namespace tolbex

#endif  // TOLBEX_FRONTEND_FLUSSO_H_
