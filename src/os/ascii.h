// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_ASCII_H_
#define TOLBEX_OS_ASCII_H_

#include <cstddef>
#include <string_view>

namespace tolbex {

// The one case rule of the tool, for the option letters, the date
// formatter's tokens, the locale's pictures and the names of folders that
// ignore case: the 26 ASCII letters, code unit by code unit, in code units
// of any width; no other code unit has a case.

// |c| with a to z folded to A to Z; no other code unit changes.
template <typename TUnita>
constexpr TUnita MaiuscolaAscii(TUnita c) {
  return c >= TUnita{'a'} && c <= TUnita{'z'}
             ? static_cast<TUnita>(c - (TUnita{'a'} - TUnita{'A'}))
             : c;
}

// |c| with A to Z folded to a to z; no other code unit changes.
template <typename TUnita>
constexpr TUnita MinuscolaAscii(TUnita c) {
  return c >= TUnita{'A'} && c <= TUnita{'Z'}
             ? static_cast<TUnita>(c + (TUnita{'a'} - TUnita{'A'}))
             : c;
}

// True for the 52 ASCII letters.
template <typename TUnita>
constexpr bool LetteraAscii(TUnita c) {
  return MaiuscolaAscii(c) != MinuscolaAscii(c);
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

#endif  // TOLBEX_OS_ASCII_H_
