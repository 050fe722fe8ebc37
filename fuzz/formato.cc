// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The date formatter on any format, settings texts, era texts and moment:
// the result holds at most 256 code units, splits no surrogate pair except
// where the cut falls inside one, and is the same on a second call.
//
// The input is pieces split at NUL bytes: the format; the moment and the
// choices, a byte each (year as two, month, day, hour, minute, second,
// millisecond as two, language, date and time separators, whether the
// calendar has eras); then ShortDateFormat, LongDateFormat, ShortTimeFormat,
// LongTimeFormat, TimeAMString, TimePMString, the month's short and long
// name, the day's short and long name, and the era texts for "gg", "yy" and
// "yyyy". A piece left out keeps its usual value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/proprieta.h"
#include "naming/data_ora.h"
#include "naming/impostazioni_locali.h"
#include "os/utf.h"
#include "prova/impostazioni_prova.h"
#include "prova/sistema_finto.h"

namespace tolbex {
namespace {

// The moment and the choices, from the second piece.
class TScelte {
 public:
  explicit TScelte(std::string_view byte) : byte_(byte) {}
  // Byte |i| mapped onto |da| to |a|, or |solito| when it is missing.
  int Leggi(std::size_t i, int da, int a, int solito) const {
    if (i >= byte_.size()) return solito;
    return da + static_cast<unsigned char>(byte_[i]) % (a - da + 1);
  }

 private:
  std::string_view byte_;
};

void Prova(std::string_view dati) {
  std::vector<std::string_view> pezzi;
  for (std::size_t fine = 0;; dati.remove_prefix(fine + 1)) {
    fine = dati.find('\0');
    pezzi.push_back(dati.substr(0, fine));
    if (fine == std::string_view::npos) break;
  }
  // Texts come from bytes read as UTF-8, so the inputs hold no lone high
  // surrogate: any in the result would be a pair the formatter split.
  std::size_t prossimo = 2;
  auto testo = [&](std::u16string* campo) {
    if (prossimo < pezzi.size()) *campo = Utf16DaByte(pezzi[prossimo]);
    ++prossimo;
  };

  const TScelte scelte(pezzi.size() > 1 ? pezzi[1] : std::string_view());
  DateTimeValue data = 0;
  DateTimeValue tempo = 0;
  const int anno = scelte.Leggi(0, 0, 99, 20) * 100 + scelte.Leggi(1, 0, 99, 7);
  if (!TryEncodeDate(anno, scelte.Leggi(2, 1, 12, 8),
                     scelte.Leggi(3, 1, 31, 31), &data)) {
    VERIFICA(TryEncodeDate(2007, 8, 31, &data));
  }
  VERIFICA(TryEncodeTime(
      scelte.Leggi(4, 0, 23, 16), scelte.Leggi(5, 0, 59, 55),
      scelte.Leggi(6, 0, 59, 7),
      scelte.Leggi(7, 0, 9, 0) * 100 + scelte.Leggi(8, 0, 99, 45), &tempo));
  const DateTimeValue valore = data + tempo;
  constexpr TLocaleLanguage kLingue[] = {
      {9, 1}, {0x11, 1}, {0x04, 1}, {0x04, 2}, {0x10, 1}};
  const TLocaleLanguage& lingua = kLingue[scelte.Leggi(9, 0, 4, 1)];

  TFormatSettings s = ImpostazioniDiProva();
  // A separator is one code unit; a byte gives ASCII, NUL (none) or a
  // letter of Latin-1.
  s.DateSeparator = static_cast<char16_t>(scelte.Leggi(10, 0, 255, u'/'));
  s.TimeSeparator = static_cast<char16_t>(scelte.Leggi(11, 0, 255, u':'));
  int a = 0;
  int m = 0;
  int g = 0;
  DecodeDate(valore, &a, &m, &g);
  const auto mese = static_cast<std::size_t>(m - 1);
  const auto giorno = static_cast<std::size_t>(DayOfWeek(valore) - 1);
  testo(&s.ShortDateFormat);
  testo(&s.LongDateFormat);
  testo(&s.ShortTimeFormat);
  testo(&s.LongTimeFormat);
  testo(&s.TimeAMString);
  testo(&s.TimePMString);
  testo(&s.ShortMonthNames[mese]);
  testo(&s.LongMonthNames[mese]);
  testo(&s.ShortDayNames[giorno]);
  testo(&s.LongDayNames[giorno]);

  TFonteLocaleFinta era;
  if (scelte.Leggi(12, 0, 1, 1) == 1) {
    era.ere[u"gg"] = u"\u5e73\u6210";
    era.ere[u"yy"] = u"07";
    era.ere[u"yyyy"] = u"7";
    testo(&era.ere[u"gg"]);
    testo(&era.ere[u"yy"]);
    testo(&era.ere[u"yyyy"]);
  }

  const std::u16string formato = Utf16DaByte(pezzi[0]);
  const std::u16string risultato =
      FormatDateTimeText(formato, valore, s, &era, lingua);

  VERIFICA(risultato.size() <= kMaxDateTimeText);
  VERIFICA(FormatDateTimeText(formato, valore, s, &era, lingua) == risultato);
  for (std::size_t i = 0; i < risultato.size();
       i += LarghezzaUtf16(risultato, i)) {
    if (!SurrogatoAlto(risultato[i]) || LarghezzaUtf16(risultato, i) == 2) {
      continue;
    }
    // A lone high surrogate only where the cut fell inside a pair.
    VERIFICA(i + 1 == risultato.size() && risultato.size() == kMaxDateTimeText);
  }
  if (formato.empty()) {
    VERIFICA(FormatDateTimeText(u"c", valore, s, &era, lingua) == risultato);
  }
}

}  // namespace
}  // namespace tolbex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati,
                                      std::size_t quanti) {
  tolbex::Prova(std::string_view(reinterpret_cast<const char*>(dati), quanti));
  return 0;
}
