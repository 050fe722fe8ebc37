// Copyright 2026 The tolbex developers.

#include "os/sistema_finto.h"

#include <string>
#include <string_view>

namespace tolbex {

TTipoUscita TSistemaFinto::ApriUscita() {
  ++aperture;
  return tipo_uscita;
}

int TSistemaFinto::ScriviUscita(std::string_view dati) {
  if (scritture_riuscite == 0) return codice_errore;
  if (scritture_riuscite > 0) --scritture_riuscite;
  blocchi.emplace_back(dati);
  return 0;
}

std::string TSistemaFinto::Uscita() const {
  std::string tutto;
  for (const std::string& blocco : blocchi) tutto += blocco;
  return tutto;
}

}  // namespace tolbex
