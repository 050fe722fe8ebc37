// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "naming/suffissi.h"

#include <cstddef>
#include <cstdint>

#include "os/testo.h"

namespace tolbex {

namespace {

// Builds numbered names from text alone: the number becomes hexadecimal digits, inserted between
// stem and extension. Reading and replacing an extension share one backward search, so both cut at
// the same place. No state is kept between calls.
constexpr TCarattere kPunto = '.';

// Position of the last delimiter of |nome|, or npos.
std::size_t UltimoDelimitatore(const TTesto& nome) {
  // The test precedes the decrement, so index 0 is visited and an empty name skips the loop.
  for (std::size_t i = nome.size(); i-- > 0;) {
    if (nome[i] == kPunto ||
        (nome[i] != 0 && kSeparatoriCartella.find(nome[i]) != TTesto::npos)) {
      return i;
    }
  }
  return TTesto::npos;
}

}  // namespace

TTesto EstraiEstensione(const TTesto& nome) {
  std::size_t i = UltimoDelimitatore(nome);
  if (i == TTesto::npos || nome[i] != kPunto) return TTesto();
  return nome.substr(i);
}

TTesto CambiaEstensione(const TTesto& nome, const TTesto& estensione) {
  std::size_t i = UltimoDelimitatore(nome);
  if (i == TTesto::npos || nome[i] != kPunto) return nome + estensione;
  return nome.substr(0, i) + estensione;
}

TTesto InserisciSuffisso(const TTesto& nome, const TTesto& parte) {
  // For "foto.jpg" and "1", ".jpg" gives way to "_1.jpg": "foto_1.jpg".
  return CambiaEstensione(nome,
                          TCarattere('_') + parte + EstraiEstensione(nome));
}

TTesto TestoEsadecimale(std::uint32_t valore, int cifre) {
  TTesto testo;
  // Runs at least once, so 0 gives "0"; 26 yields "A", then "1" before it: "1A".
  do {
    testo.insert(testo.begin(),
                 static_cast<TCarattere>("0123456789ABCDEF"[valore % 16]));
    valore /= 16;
  } while (valore != 0);
  // Compared as signed: a negative |cifre| pads nothing, and the subtraction cannot wrap.
  if (static_cast<int>(testo.size()) < cifre) {
    testo.insert(0, static_cast<std::size_t>(cifre) - testo.size(), '0');
  }
  return testo;
}

TTesto NomeNumerato(const TTesto& nome, std::uint32_t numero, int cifre) {
  return InserisciSuffisso(nome, TestoEsadecimale(numero, cifre));
}

}  // namespace tolbex
