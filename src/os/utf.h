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

}  // namespace tolbex

#endif  // TOLBEX_OS_UTF_H_
