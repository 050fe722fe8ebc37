// Copyright 2026 The tolbex developers.

#include "frontend/flusso.h"

#include <vector>

#include "frontend/console.h"
#include "frontend/opzioni.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

bool Continua = false;
TTesto NomeFile;
TTesto NuovoNome;
TTesto FormatoData;
TOpzioni Opzioni;

void EseguiFlusso(TSistema* /*sistema*/, TConsole* console,
                  const std::vector<TTesto>& argomenti) {
  Continua = true;
  Opzioni.clear();
  NomeFile.clear();
  NuovoNome.clear();
  FormatoData.clear();

  if (argomenti.size() < 2) {
    ScriviUsage(console);
    Continua = false;
  }

  if (Continua) {
    Scansiona(argomenti, &NomeFile, &Opzioni);
    if (NomeFile.empty()) {
      ScriviMessaggio(console, TMessaggio::kNomeMancante);
      Continua = false;
    }
  }

  console->ScriviRiga(TTesto());
  Opzioni.clear();
}

}  // namespace tolbex
