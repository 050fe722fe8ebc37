// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include <memory>

#include "frontend/console.h"
#include "frontend/flusso.h"
#include "frontend/opzioni.h"
#include "os/locale.h"
#include "os/processo.h"
#include "os/sistema.h"
#include "os/terminale.h"

int main(int argc, char** argv) {
  tolbex::PreparaProcesso();
  // Cheap: the locale's data are read by the date step, if it runs.
  std::unique_ptr<tolbex::TFonteLocale> locale =
      tolbex::ApriLocaleDelProcesso();
  const std::unique_ptr<tolbex::TSistema> sistema = tolbex::SistemaReale();
  const std::unique_ptr<tolbex::TTerminale> terminale =
      tolbex::TerminaleReale();
  tolbex::TConsole console(terminale.get());
  return tolbex::EseguiProcesso(sistema.get(), locale.get(), &console,
                                tolbex::Argomenti(argc, argv));
}
