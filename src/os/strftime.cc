// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "os/strftime.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tolbex {

namespace {

// Splits a strftime format into a list of pieces, literal text or single conversions, and reads
// three things off that list: the field separator, a format picture and the layout of the hour.
// DividiStrftime comes first; the other three public functions take its list and leave it
// unchanged. Nothing is kept between calls. The splitter joins neighbouring literal text, %% and
// %n included, so two text pieces never stand side by side, and the separator search relies on
// that.
bool ELettera(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
// The test for 0 is needed because strchr also matches the terminator of its list, so a zero
// character would pass as a field.
bool EData(char c) { return c != 0 && std::strchr("deJmyYCbhBaAuwGgUVW", c); }
bool EOrario(char c) { return c != 0 && std::strchr("HIklMS", c); }

// Text goes onto the last piece unless that is a field: "a%%b" gives the one piece "a%b".
void AggiungiTesto(std::vector<TPezzoStrftime>* pezzi, char c) {
  if (pezzi->empty() || pezzi->back().campo) pezzi->emplace_back();
  pezzi->back().testo += c;
}

// Appends to |pezzi|, so a composite such as %D is split by a recursive call straight into the
// same list. |spiega_r| is true only for the outermost call: an %r inside the 12-hour format is
// dropped instead of expanding for ever.
void Dividi(std::string_view formato, std::string_view formato_ampm,
            bool spiega_r, std::vector<TPezzoStrftime>* pezzi) {
  std::size_t i = 0;
  while (i < formato.size()) {
    // A % that ends the format has no conversion and stays as text.
    if (formato[i] != '%' || i + 1 == formato.size()) {
      AggiungiTesto(pezzi, formato[i++]);
      continue;
    }
    ++i;
    TPezzoStrftime pezzo;
    pezzo.campo = true;
    // The last padding flag wins; ^ and # are passed over and leave it as it was. In "%05d" the 0
    // is taken here as a flag and the 5 is skipped below as a width.
    for (; i < formato.size() && std::strchr("-_0^#", formato[i]); ++i) {
      if (formato[i] != '^' && formato[i] != '#')
        pezzo.riempimento = formato[i];
    }
    while (i < formato.size() && formato[i] >= '0' && formato[i] <= '9') ++i;
    if (i < formato.size() && (formato[i] == 'E' || formato[i] == 'O')) ++i;
    // A format that breaks off before its conversion, as "%-" does, adds no piece for it.
    if (i == formato.size()) break;
    pezzo.conversione = formato[i++];
    switch (pezzo.conversione) {
      case 'D':
        Dividi("%m/%d/%y", "", false, pezzi);
        break;
      case 'F':
        Dividi("%Y-%m-%d", "", false, pezzi);
        break;
      case 'T':
        Dividi("%H:%M:%S", "", false, pezzi);
        break;
      case 'R':
        Dividi("%H:%M", "", false, pezzi);
        break;
      case 'r':
        if (spiega_r) Dividi(formato_ampm, "", false, pezzi);
        break;
      case '%':
        AggiungiTesto(pezzi, '%');
        break;
      case 'n':
        AggiungiTesto(pezzi, '\n');
        break;
      case 't':
        AggiungiTesto(pezzi, '\t');
        break;
      default:
        pezzi->push_back(std::move(pezzo));
        break;
    }
  }
}

}  // namespace

std::vector<TPezzoStrftime> DividiStrftime(std::string_view formato,
                                           std::string_view formato_ampm) {
  std::vector<TPezzoStrftime> pezzi;
  Dividi(formato, formato_ampm, true, &pezzi);
  return pezzi;
}

bool SeparatoreStrftime(const std::vector<TPezzoStrftime>& pezzi, bool data,
                        std::string* separatore) {
  auto del_tipo = [data](const TPezzoStrftime& p) {
    return p.campo && (data ? EData(p.conversione) : EOrario(p.conversione));
  };
  std::size_t i = 0;
  while (i < pezzi.size() && !del_tipo(pezzi[i])) ++i;
  // Covers both a missing first field, where i is already the size, and a first field that ends
  // the list.
  if (++i >= pezzi.size()) return false;
  std::string testo;
  // Without a text piece here the separator is empty, which counts as found: "%Y%m%d" gives "".
  if (!pezzi[i].campo) testo = pezzi[i++].testo;
  if (i >= pezzi.size() || !del_tipo(pezzi[i]) || testo.size() > 1) {
    return false;
  }
  if (testo.size() == 1) {
    // Where char is signed, a byte of a UTF-8 character is negative; the cast makes it compare as
    // 0x80 or above.
    auto c = static_cast<unsigned char>(testo[0]);
    if (c >= 0x80 || ELettera(testo[0]) || (c >= '0' && c <= '9')) {
      return false;
    }
  }
  *separatore = testo;
  return true;
}

std::string ImmagineStrftime(const std::vector<TPezzoStrftime>& pezzi) {
  std::string immagine;
  for (const TPezzoStrftime& pezzo : pezzi) {
    if (!pezzo.campo) {
      bool da_citare = false;
      for (char c : pezzo.testo) {
        if (ELettera(c) || c == '"' || c == '\'') da_citare = true;
      }
      if (!da_citare) {
        immagine += pezzo.testo;
        continue;
      }
      // The format language has no escape: a quote of the kind used cannot
      // be written inside, so the other kind is chosen where it occurs.
      char virgoletta = pezzo.testo.find('"') == std::string::npos ? '"' : '\'';
      immagine += virgoletta;
      for (char c : pezzo.testo) {
        // Text with both kinds of quote is put in single ones and loses its own single quotes,
        // which would end the quoting early.
        if (c != virgoletta) immagine += c;
      }
      immagine += virgoletta;
      continue;
    }
    // %d, %H and their like are zero-padded by default, so - or _ shortens them; %e, %k and %l are
    // not, so only 0 lengthens them. Thus "%_m" gives m and "%0e" gives dd.
    const bool corto = pezzo.riempimento == '-' || pezzo.riempimento == '_';
    const bool zero = pezzo.riempimento == '0';
    switch (pezzo.conversione) {
      case 'd':
        immagine += corto ? "d" : "dd";
        break;
      case 'e':
        immagine += zero ? "dd" : "d";
        break;
      case 'm':
        immagine += corto ? "m" : "mm";
        break;
      case 'y':
        immagine += "yy";
        break;
      case 'Y':
        immagine += "yyyy";
        break;
      case 'b':
      case 'h':
        immagine += "mmm";
        break;
      case 'B':
        immagine += "mmmm";
        break;
      case 'a':
        immagine += "ddd";
        break;
      case 'A':
        immagine += "dddd";
        break;
      case 'H':
      case 'I':
        immagine += corto ? "h" : "hh";
        break;
      case 'k':
      case 'l':
        immagine += zero ? "hh" : "h";
        break;
      case 'M':
        immagine += corto ? "n" : "nn";
        break;
      case 'S':
        immagine += corto ? "s" : "ss";
        break;
      case 'p':
      case 'P':
        immagine += "AMPM";
        break;
      default:
        break;
    }
  }
  return immagine;
}

// The first hour field alone decides |zero| and whether the marker precedes it, while a 12-hour
// field anywhere sets |dodici_ore|.
TOrarioStrftime OrarioStrftime(const std::vector<TPezzoStrftime>& pezzi) {
  TOrarioStrftime orario;
  bool trovata = false;
  for (const TPezzoStrftime& pezzo : pezzi) {
    if (!pezzo.campo) continue;
    char c = pezzo.conversione;
    if (c == 'I' || c == 'l') orario.dodici_ore = true;
    if ((c == 'p' || c == 'P') && !trovata) orario.segno_prima = true;
    if (!trovata && (c == 'H' || c == 'I' || c == 'k' || c == 'l')) {
      trovata = true;
      orario.zero = (c == 'H' || c == 'I')
                        ? pezzo.riempimento != '-' && pezzo.riempimento != '_'
                        : pezzo.riempimento == '0';
    }
  }
  // "%M:%S %p" sets the mark in the loop, but there is no hour for it to stand before.
  if (!trovata) orario.segno_prima = false;
  return orario;
}

}  // namespace tolbex
