// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_TESTO_H_
#define TOLBEX_OS_TESTO_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tolbex {

// The platform's native text: UTF-16 on Windows, where the system speaks it;
// bytes on POSIX, where a file name is whatever bytes the user gave (they
// need not be valid UTF-8), so that every file the user can name can be
// renamed. The name rules look only at ASCII code units, which mean the same
// in either form.
#ifdef _WIN32
using TCarattere = wchar_t;
#else
using TCarattere = char;
#endif
using TTesto = std::basic_string<TCarattere>;
using TVistaTesto = std::basic_string_view<TCarattere>;

// The characters that end a folder name in a file name (and, on Windows, a
// drive letter).
#ifdef _WIN32
inline constexpr std::wstring_view kSeparatoriCartella = L"\\/:";
#else
inline constexpr std::string_view kSeparatoriCartella = "/";
#endif

// Where the name of the entry itself begins in |nome|: just after its last
// folder separator, or 0.
std::size_t InizioNome(TVistaTesto nome);

// The folder that holds |nome|, as |nome| writes it: the text before its
// last folder separator, or, for a name at the root, the root: / (and on
// Windows \, C:\ or C:); the empty text for the current folder.
TTesto CartellaDi(TVistaTesto nome);

// The last part of |nome| as Windows reads a path's last part: without the
// dots and spaces that end it, which Windows drops (unless the path begins
// with \\?\, taken as it is written, or nothing would be left). A view
// into |nome|. Windows' rule, kept where both systems can test it.
TVistaTesto UltimaParteWindows(TVistaTesto nome);

// Native text from UTF-8: the same bytes on POSIX, UTF-16 on Windows.
TTesto TestoUtf8(std::string_view utf8);

// Native text in UTF-16 and back: the same code units on Windows; on POSIX
// the bytes read as UTF-8, where bytes that are not UTF-8 make the round
// trip unchanged.
std::u16string InUtf16(const TTesto& testo);
TTesto DaUtf16(std::u16string_view testo);

}  // namespace tolbex

#endif  // TOLBEX_OS_TESTO_H_
