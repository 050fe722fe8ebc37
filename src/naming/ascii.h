// Copyright 2026 The tolbex developers.

#ifndef TOLBEX_NAMING_ASCII_H_
#define TOLBEX_NAMING_ASCII_H_

#include <cstddef>
#include <string_view>

namespace tolbex {

// |c|, a code unit of any width, with a to z folded to A to Z; no other
// code unit changes.
template <typename TUnita>
constexpr TUnita MaiuscolaAscii(TUnita c) {
  return c >= TUnita{'a'} && c <= TUnita{'z'}
             ? static_cast<TUnita>(c - (TUnita{'a'} - TUnita{'A'}))
             : c;
}

// True when |testo| holds, from |i| on, all of |modello|, the ASCII letters
// of both compared apart from case.
constexpr bool IniziaSenzaCaso(std::u16string_view testo, std::size_t i,
                               std::u16string_view modello) {
  if (i > testo.size() || testo.size() - i < modello.size()) return false;
  for (std::size_t k = 0; k < modello.size(); ++k) {
    if (MaiuscolaAscii(testo[i + k]) != MaiuscolaAscii(modello[k])) {
      return false;
    }
  }
  return true;
}

}  // namespace tolbex

#endif  // TOLBEX_NAMING_ASCII_H_
