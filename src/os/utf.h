// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_UTF_H_
#define TOLBEX_OS_UTF_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tolbex {

// The UTF-8 sequence at the start of non-empty |s|: its length, with its
// code point in |*punto|; or, when it is ill-formed, minus the length of its
// maximal ill-formed subpart (the bytes that one replacement character
// stands for, as the Unicode standard counts them).
int LeggiUtf8(std::string_view s, char32_t* punto);

// True for a UTF-16 surrogate code unit (U+D800 to U+DFFF), and for a high
// one (U+D800 to U+DBFF), the first of a pair.
constexpr bool Surrogato(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr bool SurrogatoAlto(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The code units of the character at |i| of |testo|: 2 for a surrogate
// pair, 1 for anything else, a lone surrogate included.
constexpr std::size_t LarghezzaUtf16(std::u16string_view testo, std::size_t i) {
  return SurrogatoAlto(testo[i]) && i + 1 < testo.size() &&
                 testo[i + 1] >= 0xDC00 && testo[i + 1] <= 0xDFFF
             ? 2
             : 1;
}

// Appends |punto| to |testo| in UTF-16.
void AggiungiUtf16(char32_t punto, std::u16string* testo);

// Bytes read as UTF-8 into UTF-16, and back. Each byte that is not part of
// well-formed UTF-8 becomes the lone surrogate U+DC80 to U+DCFF that the way
// back turns into the same byte again, so that any bytes make the round
// trip. Any other lone surrogate has no UTF-8 form and comes back as U+FFFD.
std::u16string Utf16DaByte(std::string_view byte);
std::string ByteDaUtf16(std::u16string_view testo);

// Each of |byte| as one code unit: ASCII as itself, the others as the lone
// surrogates that ByteDaUtf16 turns back into the same bytes. For text in
// another encoding than UTF-8, which is to reach a name as it stands.
std::u16string ByteComeSono(std::string_view byte);

}  // namespace tolbex

#endif  // TOLBEX_OS_UTF_H_
