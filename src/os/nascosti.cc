// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "os/nascosti.h"

#include <functional>
#include <string_view>

#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

// Draws hidden names and offers each to |crea|, whose answer steers the loop: only a taken name
// leads to another draw, while success or another failure ends it.
TTesto CreaNascosto(const TTesto& cartella,
                    const std::function<TEsito(const TTesto& nome)>& crea) {
  static constexpr std::string_view kSegni =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr std::string_view kInizio = ".tolbex-";
  constexpr int kTentativi = 100;
  for (int i = 0; i < kTentativi; ++i) {
    unsigned char casuali[6];
    if (!LeggiCasuali(casuali, sizeof casuali)) break;
    TTesto nome = cartella;
    for (char c : kInizio) nome.push_back(static_cast<TCarattere>(c));
    // The remainder picks one of the 62 characters: a byte of 65 gives index 3, 'D'.
    for (unsigned char c : casuali) {
      nome.push_back(static_cast<TCarattere>(kSegni[c % kSegni.size()]));
    }
    const TEsito esito = crea(nome);
    if (esito == TEsito::kFatto) return nome;
    if (esito != TEsito::kOccupato) break;
  }
  return TTesto();
}

}  // namespace tolbex
