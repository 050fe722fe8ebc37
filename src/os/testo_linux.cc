// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The native text on Linux (testo.h): bytes, UTF-8 as a rule.

#include <string>
#include <string_view>

#include "os/testo.h"
#include "os/utf.h"

namespace tolbex {

TTesto TestoUtf8(std::string_view utf8) { return TTesto(utf8); }

std::u16string InUtf16(const TTesto& testo) { return Utf16DaByte(testo); }

TTesto DaUtf16(std::u16string_view testo) { return ByteDaUtf16(testo); }

}  // namespace tolbex
