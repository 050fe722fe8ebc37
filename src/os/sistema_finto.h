// Copyright 2026 The tolbex developers.

#ifndef TOLBEX_OS_SISTEMA_FINTO_H_
#define TOLBEX_OS_SISTEMA_FINTO_H_

#include <string>
#include <string_view>
#include <vector>

#include "os/sistema.h"

namespace tolbex {

// A system for tests: standard output is a list of the blocks written to it,
// and a switch makes writes fail from a given one on.
class TSistemaFinto final : public TSistema {
 public:
  TTipoUscita ApriUscita() override;
  int ScriviUscita(std::string_view dati) override;

  // All that reached standard output.
  std::string Uscita() const;

  TTipoUscita tipo_uscita = TTipoUscita::kAltro;
  int aperture = 0;                  // calls of ApriUscita
  std::vector<std::string> blocchi;  // each accepted ScriviUscita call
  int scritture_riuscite = -1;       // writes that succeed; -1: all of them
  int codice_errore = 28;            // the code of a write that fails
};

}  // namespace tolbex

#endif  // TOLBEX_OS_SISTEMA_FINTO_H_
