// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The native text on Windows (testo.h): UTF-16, as the system's calls take
// it.

#include <windows.h>

#include <string>
#include <string_view>

#include "os/testo.h"

namespace tolbex {

TTesto TestoUtf8(std::string_view utf8) {
  if (utf8.empty()) return TTesto();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                              static_cast<int>(utf8.size()), nullptr, 0);
  TTesto testo(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      testo.data(), n);
  return testo;
}

std::u16string InUtf16(const TTesto& testo) {
  return std::u16string(testo.begin(), testo.end());
}

TTesto DaUtf16(std::u16string_view testo) {
  return TTesto(testo.begin(), testo.end());
}

}  // namespace tolbex
