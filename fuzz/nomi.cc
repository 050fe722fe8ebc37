// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The name rules on any name and part: the inserted part stands between the
// stem and the extension, which both stay as they were; and the progressive
// number, over a folder holding any names, gives a numbered form of the name
// that is not the name of a file there, whether the search probes or lists
// the folder, and whether the folder tells case apart or not.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/proprieta.h"
#include "naming/progressivo.h"
#include "naming/suffissi.h"
#include "os/testo.h"
#include "prova/sistema_finto.h"

namespace tolbex {
namespace {

bool CifraMaiuscola(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// |testo| with its ASCII letters in lower case.
TTesto Minuscolo(TTesto testo) {
  for (char& c : testo) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return testo;
}

void Prova(FuzzedDataProvider* in) {
  const TTesto nome = in->ConsumeRandomLengthString(200);
  const TTesto parte = in->ConsumeRandomLengthString(50);

  const TTesto estensione = EstraiEstensione(nome);
  VERIFICA(estensione.size() <= nome.size());
  const TTesto radice = nome.substr(0, nome.size() - estensione.size());
  VERIFICA(radice + estensione == nome);
  VERIFICA(InserisciSuffisso(nome, parte) == radice + "_" + parte + estensione);

  // A folder with numbered names: a run from 1, then some anywhere, folders
  // among them, and other names.
  TSistemaFinto sistema;
  const auto di_fila = in->ConsumeIntegralInRange<std::uint32_t>(0, 700);
  for (std::uint32_t n = 1; n <= di_fila; ++n) {
    sistema.voci[InserisciSuffisso(nome, TestoEsadecimale(n, 3))] = {};
  }
  const int quanti = in->ConsumeIntegralInRange(0, 64);
  for (int i = 0; i < quanti && in->remaining_bytes() > 0; ++i) {
    const auto numero = in->ConsumeIntegralInRange<std::uint32_t>(1, 0x1FFF);
    const TTesto numerato =
        InserisciSuffisso(nome, TestoEsadecimale(numero, 3));
    // Some in lower case, which only a folder that ignores case finds.
    sistema.voci[in->ConsumeBool() ? Minuscolo(numerato) : numerato].cartella =
        in->ConsumeBool();
    if (in->ConsumeBool()) {
      sistema.voci[in->ConsumeRandomLengthString(200)] = {};
    }
  }

  const TTesto scelto = AggiungiProgressivo(&sistema, nome, 3);
  // Where probes are dear the search lists the folder: the same answer.
  sistema.elenca = true;
  sistema.costo_sonda = 1'000'000;
  VERIFICA(AggiungiProgressivo(&sistema, nome, 3) == scelto);
  // And in a large folder, whose listing it may stop after three parts and
  // then probe: the same answer.
  sistema.dimensione_cartella = std::uint64_t{1} << 20;
  sistema.voci_per_parte = in->ConsumeIntegralInRange(1, 300);
  sistema.costo_voce = in->ConsumeIntegralInRange<std::uint64_t>(0, 200'000);
  VERIFICA(AggiungiProgressivo(&sistema, nome, 3) == scelto);
  sistema.dimensione_cartella = 0;
  sistema.costo_voce = 0;
  // And where case is ignored, probed and listed.
  sistema.ignora_maiuscole = true;
  sistema.elenca = false;
  const TTesto senza_maiuscole = AggiungiProgressivo(&sistema, nome, 3);
  sistema.elenca = true;
  VERIFICA(AggiungiProgressivo(&sistema, nome, 3) == senza_maiuscole);
  sistema.ignora_maiuscole = false;
  auto voce = sistema.voci.find(scelto);
  VERIFICA(voce == sistema.voci.end() || voce->second.cartella);
  // radice + "_" + at least three upper-case hexadecimal digits + estensione
  VERIFICA(scelto.size() >= nome.size() + 4);
  VERIFICA(scelto.compare(0, radice.size() + 1, radice + "_") == 0);
  VERIFICA(scelto.compare(scelto.size() - estensione.size(), estensione.size(),
                          estensione) == 0);
  for (std::size_t i = radice.size() + 1; i < scelto.size() - estensione.size();
       ++i) {
    VERIFICA(CifraMaiuscola(scelto[i]));
  }
}

}  // namespace
}  // namespace tolbex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati,
                                      std::size_t quanti) {
  FuzzedDataProvider in(dati, quanti);
  tolbex::Prova(&in);
  return 0;
}
