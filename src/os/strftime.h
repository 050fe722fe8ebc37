// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_STRFTIME_H_
#define TOLBEX_OS_STRFTIME_H_

#include <string>
#include <string_view>
#include <vector>

namespace tolbex {

// One piece of a strftime format: literal text, or a conversion with its
// padding flag ('-', '_', '0' or 0 for none).
struct TPezzoStrftime {
  bool campo = false;
  char conversione = 0;
  char riempimento = 0;
  std::string testo;  // the literal text
};

// The pieces of |formato|, with %D, %F, %T, %R and %r (as |formato_ampm|,
// the locale's 12-hour format) spelled out and %%, %n, %t as literal text.
std::vector<TPezzoStrftime> DividiStrftime(std::string_view formato,
                                           std::string_view formato_ampm);

// The separator of a date (|data|) or time format: the text between its
// first two fields of that kind when it is empty or one ASCII character
// that is neither a letter nor a digit; false otherwise.
bool SeparatoreStrftime(const std::vector<TPezzoStrftime>& pezzi, bool data,
                        std::string* separatore);

// The picture in the tool's date-time format language that writes what the
// pieces write: %d dd, %e d, %m mm, %y yy, %Y yyyy, %b mmm, %B mmmm, %a ddd,
// %A dddd, %H and %I hh, %M nn, %S ss, %p AMPM; a flag that drops the
// padding gives the one-letter form. Literal text that holds ASCII letters
// or quotes is quoted. Conversions without a counterpart are left out.
std::string ImmagineStrftime(const std::vector<TPezzoStrftime>& pezzi);

// The numbers of the time pictures read off a time format.
struct TOrarioStrftime {
  bool dodici_ore = false;   // uses %I or %l
  bool zero = false;         // the hour keeps a leading zero
  bool segno_prima = false;  // %p or %P stands before the hour
};
TOrarioStrftime OrarioStrftime(const std::vector<TPezzoStrftime>& pezzi);

}  // namespace tolbex

#endif  // TOLBEX_OS_STRFTIME_H_
