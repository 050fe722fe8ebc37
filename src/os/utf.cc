// Copyright 2026 The tolbex developers.

#include "os/utf.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tolbex {

int LeggiUtf8(std::string_view s, char32_t* punto) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  if (c < 0x80) {
    *punto = c;
    return 1;
  }
  int lunghezza;
  unsigned char basso = 0x80, alto = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    lunghezza = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    lunghezza = 3;
    if (c == 0xE0) basso = 0xA0;
    if (c == 0xED) alto = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    lunghezza = 4;
    if (c == 0xF0) basso = 0x90;
    if (c == 0xF4) alto = 0x8F;
  } else {
    return -1;
  }
  char32_t valore = c & (0x7F >> lunghezza);
  for (int i = 1; i < lunghezza; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return -i;
    unsigned char seguito = b(static_cast<std::size_t>(i));
    if (seguito < basso || seguito > alto) return -i;
    basso = 0x80;
    alto = 0xBF;
    valore = (valore << 6) | (seguito & 0x3F);
  }
  *punto = valore;
  return lunghezza;
}

void AggiungiUtf16(char32_t punto, std::u16string* testo) {
  if (punto < 0x10000) {
    testo->push_back(static_cast<char16_t>(punto));
    return;
  }
  punto -= 0x10000;
  testo->push_back(static_cast<char16_t>(0xD800 + (punto >> 10)));
  testo->push_back(static_cast<char16_t>(0xDC00 + (punto & 0x3FF)));
}

}  // namespace tolbex
