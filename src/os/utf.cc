// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "os/utf.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tolbex {

// Turns bytes into UTF-16 and back so that any byte string survives the round trip. Utf16DaByte
// takes one sequence at a time from LeggiUtf8 and appends its character through AggiungiUtf16, or
// escapes each ill-formed byte as 0xDC00 plus its value; ByteDaUtf16 undoes both. ByteComeSono
// leaves out the decoding and escapes each byte from 80 up.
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
    // E0 with a second byte below A0 would spell a value under U+0800, which fits in two bytes.
    // The other three limits shut out surrogates (ED), values under U+10000 (F0) and values above
    // U+10FFFF (F4).
    if (c == 0xE0) basso = 0xA0;
    if (c == 0xED) alto = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    lunghezza = 4;
    if (c == 0xF0) basso = 0x90;
    if (c == 0xF4) alto = 0x8F;
  } else {
    return -1;
  }
  // The shift leaves the lead byte's own bits: for E2 82 AC the mask is 0F, and the value grows
  // from 2 to 82 to 20AC (hex).
  char32_t valore = c & (0x7F >> lunghezza);
  for (int i = 1; i < lunghezza; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return -i;
    unsigned char seguito = b(static_cast<std::size_t>(i));
    // The byte that breaks the sequence is not counted, since it may start the next one: E2 41
    // gives -1, and 41 is then read afresh.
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
  // U+1F600 leaves F600 here, which splits into 3D and 200: D83D DE00.
  testo->push_back(static_cast<char16_t>(0xD800 + (punto >> 10)));
  testo->push_back(static_cast<char16_t>(0xDC00 + (punto & 0x3FF)));
}

namespace {

constexpr char16_t kByteSpaiato = 0xDC00;  // U+DC80 to U+DCFF: bytes 80 to FF

void AggiungiUtf8(char32_t punto, std::string* testo) {
  auto byte = [&](char32_t b) { testo->push_back(static_cast<char>(b)); };
  if (punto < 0x80) {
    byte(punto);
  } else if (punto < 0x800) {
    byte(0xC0 | punto >> 6);
    byte(0x80 | (punto & 0x3F));
  } else if (punto < 0x10000) {
    byte(0xE0 | punto >> 12);
    byte(0x80 | (punto >> 6 & 0x3F));
    byte(0x80 | (punto & 0x3F));
  } else {
    byte(0xF0 | punto >> 18);
    byte(0x80 | (punto >> 12 & 0x3F));
    byte(0x80 | (punto >> 6 & 0x3F));
    byte(0x80 | (punto & 0x3F));
  }
}

}  // namespace

std::u16string Utf16DaByte(std::string_view byte) {
  std::u16string testo;
  testo.reserve(byte.size());
  while (!byte.empty()) {
    char32_t punto;
    int n = LeggiUtf8(byte, &punto);
    if (n > 0) {
      AggiungiUtf16(punto, &testo);
    } else {
      for (int i = 0; i < -n; ++i) {
        testo.push_back(static_cast<char16_t>(
            kByteSpaiato +
            static_cast<unsigned char>(byte[static_cast<std::size_t>(i)])));
      }
      n = -n;
    }
    byte.remove_prefix(static_cast<std::size_t>(n));
  }
  return testo;
}

std::string ByteDaUtf16(std::u16string_view testo) {
  std::string byte;
  byte.reserve(testo.size());
  for (std::size_t i = 0; i < testo.size(); ++i) {
    char32_t c = testo[i];
    // Pairs come first: a low half from DC80 to DCFF that follows a high one belongs to its
    // character and is no escaped byte.
    if (LarghezzaUtf16(testo, i) == 2) {
      AggiungiUtf8(0x10000 + ((c - 0xD800) << 10) + (testo[++i] - 0xDC00),
                   &byte);
    } else if (c >= kByteSpaiato + 0x80 && c <= kByteSpaiato + 0xFF) {
      byte.push_back(static_cast<char>(c - kByteSpaiato));
    } else if (Surrogato(testo[i])) {
      AggiungiUtf8(0xFFFD, &byte);
    } else {
      AggiungiUtf8(c, &byte);
    }
  }
  return byte;
}

std::u16string ByteComeSono(std::string_view byte) {
  std::u16string testo;
  testo.reserve(byte.size());
  for (char c : byte) {
    const auto b = static_cast<unsigned char>(c);
    testo.push_back(static_cast<char16_t>(b < 0x80 ? b : kByteSpaiato + b));
  }
  return testo;
}

}  // namespace tolbex
