// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "naming/progressivo.h"

#include <cstdint>
#include <limits>

#include "naming/sonde.h"
#include "naming/suffissi.h"
#include "os/eccezioni.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

TTesto AggiungiProgressivo(TSistema* sistema, const TTesto& nome, int cifre,
                           bool* sondato, std::int32_t* salita) {
  std::int32_t n = salita != nullptr && *salita > 1 ? *salita : 1;
  TSonde sonde(sistema, nome, cifre, n == 1);
  // Stepping by ten while the candidates exist.
  while (sonde.Esiste(n)) {
    if (n > std::numeric_limits<std::int32_t>::max() - kPassoSonde) {
      throw EIntOverflow(IndirizzoDi(&AggiungiProgressivo));
    }
    n += kPassoSonde;
  }
  if (salita != nullptr) *salita = n;
  // Down from the missing one to the last that exists.
  for (--n; n > 0 && !sonde.Esiste(n); --n) {
  }
  if (sondato != nullptr) *sondato = sonde.LiberoSondato();
  return NomeNumerato(nome, static_cast<std::uint32_t>(n + 1), cifre);
}

}  // namespace tolbex
