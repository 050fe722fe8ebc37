// Copyright 2026 The tolbex developers.

#ifndef TOLBEX_OS_UTF_H_
#define TOLBEX_OS_UTF_H_

#include <string>
#include <string_view>

namespace tolbex {

// The UTF-8 sequence at the start of non-empty |s|: its length, with its
// code point in |*punto|; or, when it is ill-formed, minus the length of its
// maximal ill-formed subpart (the bytes that one replacement character
// stands for, as the Unicode standard counts them).
int LeggiUtf8(std::string_view s, char32_t* punto);

// Appends |punto| to |testo| in UTF-16.
void AggiungiUtf16(char32_t punto, std::u16string* testo);

// Bytes read as UTF-8 into UTF-16, and back. Each byte that is not part of
// well-formed UTF-8 becomes the lone surrogate U+DC80 to U+DCFF that the way
// back turns into the same byte again, so that any bytes make the round
// trip. Any other lone surrogate has no UTF-8 form and comes back as U+FFFD.
std::u16string Utf16DaByte(std::string_view byte);
std::string ByteDaUtf16(std::u16string_view testo);

}  // namespace tolbex

#endif  // TOLBEX_OS_UTF_H_
