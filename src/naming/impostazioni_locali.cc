// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "naming/impostazioni_locali.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/ascii.h"
#include "os/locale.h"
#include "os/utf.h"

namespace tolbex {

// Turns the raw items of a locale into the names, separators and pictures of a TFormatSettings,
// and its identifier into a language. InitLocaleSettings stores the language, then has
// FillFormatSettings read the items through the small readers, which replace an unusable item by
// its default, so a poor locale still leaves a complete record. Date pictures also pass through
// ConvertDatePicture, which needs the language and the date separator first. The results land in
// the globals here, which a further call overwrites.
TFormatSettings ProcessFormatSettings;
TLocaleLanguage LocaleLanguage;

namespace {

constexpr std::size_t kLunghezzaMassima = 255;

constexpr const char16_t* kMesiBrevi[12] = {u"Jan", u"Feb", u"Mar", u"Apr",
                                            u"May", u"Jun", u"Jul", u"Aug",
                                            u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr const char16_t* kMesi[12] = {u"January", u"February", u"March",
                                       u"April",   u"May",      u"June",
                                       u"July",    u"August",   u"September",
                                       u"October", u"November", u"December"};
constexpr const char16_t* kGiorniBrevi[7] = {u"Sun", u"Mon", u"Tue", u"Wed",
                                             u"Thu", u"Fri", u"Sat"};
constexpr const char16_t* kGiorni[7] = {u"Sunday",    u"Monday",   u"Tuesday",
                                        u"Wednesday", u"Thursday", u"Friday",
                                        u"Saturday"};

// Item |dato| as a whole number; |predefinito| when it is no number.
int ReadLocaleNumber(TFonteLocale* locale, std::uint32_t dato,
                     int predefinito) {
  // The fallback is passed as text and parsed like a read item; it spells 0 and 1, the defaults
  // the callers use.
  std::u16string testo =
      ReadLocaleText(locale, dato, predefinito == 1 ? u"1" : u"0");
  std::size_t i = !testo.empty() && testo[0] == u'-' ? 1 : 0;
  // No digits are left in an empty text (0 == 0) or a lone minus (1 == 1).
  if (i == testo.size()) return predefinito;
  long valore = 0;
  for (; i < testo.size(); ++i) {
    // The size test comes before the multiplication, so valore ends at 1000000009 at most, which
    // fits a 32-bit int; 1000000010 has reached 100000001 before its last digit and gives the
    // default.
    if (testo[i] < u'0' || testo[i] > u'9' || valore > 100000000) {
      return predefinito;
    }
    valore = valore * 10 + (testo[i] - u'0');
  }
  return static_cast<int>(testo[0] == u'-' ? -valore : valore);
}

std::u16string ReadName(TFonteLocale* locale, std::uint32_t dato,
                        const char16_t* inglese) {
  std::u16string nome = ReadLocaleText(locale, dato, u"");
  // Unreadable and empty items both arrive here as empty text, so either takes the English name.
  return nome.empty() ? std::u16string(inglese) : nome;
}

// Years by era: gg becomes ggg, each run of y the same number of e.
std::u16string AnniPerEra(std::u16string_view immagine) {
  std::u16string risultato;
  std::size_t i = 0;
  while (i < immagine.size()) {
    if (LarghezzaUtf16(immagine, i) == 2) {
      risultato.append(immagine.substr(i, 2));
      i += 2;
    } else if (IniziaSenzaCaso(immagine, i, u"gg")) {
      risultato += u"ggg";
      i += 2;
    } else if (IniziaSenzaCaso(immagine, i, u"yyyy")) {
      risultato += u"eeee";
      i += 4;
    } else if (IniziaSenzaCaso(immagine, i, u"yy")) {
      // Runs are consumed in pieces, yet their length is kept: yyy goes as yy and then y, giving
      // eee.
      risultato += u"ee";
      i += 2;
    } else if (IniziaSenzaCaso(immagine, i, u"y")) {
      risultato += u"e";
      i += 1;
    } else {
      risultato += immagine[i];
      i += 1;
    }
  }
  return risultato;
}

}  // namespace

std::u16string ReadLocaleText(TFonteLocale* locale, std::uint32_t dato,
                              std::u16string_view predefinito) {
  std::u16string testo;
  if (!locale->LeggiDato(dato, &testo) || testo.size() > kLunghezzaMassima) {
    return std::u16string(predefinito);
  }
  return testo;
}

char16_t ReadLocaleChar(TFonteLocale* locale, std::uint32_t dato,
                        char16_t predefinito) {
  std::u16string testo;
  // A longer text such as ". " is refused, not cut to its first character.
  if (!locale->LeggiDato(dato, &testo) || testo.size() > 1) return predefinito;
  return testo.empty() ? char16_t{0} : testo[0];
}

std::u16string ConvertDatePicture(TFonteLocale* locale,
                                  const TLocaleLanguage& language,
                                  std::uint32_t dato,
                                  std::u16string_view predefinito,
                                  char16_t separatore) {
  std::u16string immagine = ReadLocaleText(locale, dato, predefinito);
  int calendario = ReadLocaleNumber(locale, kDatoTipoCalendario, 1);
  if (calendario >= 3 && calendario <= 5) {  // Japan, Taiwan, Korea
    immagine = AnniPerEra(immagine);
  } else if (language.PrimaryLanguage == kLinguaCinese ||
             language.PrimaryLanguage == kLinguaGiapponese ||
             language.PrimaryLanguage == kLinguaCoreana) {
    // Spaces beside the era letters stay: "gg yyyy/MM/dd" becomes " yyyy/MM/dd".
    std::erase_if(immagine, [](char16_t c) { return c == u'g' || c == u'G'; });
  }
  if (separatore != 0) {
    // Quoted text is not spared: with "-" as separator, 'a-b' d-M becomes 'a/b' d/M.
    for (char16_t& c : immagine) {
      if (c == separatore) c = u'/';
    }
  }
  return immagine;
}

void FillFormatSettings(TFonteLocale* locale, TFormatSettings* settings) {
  for (std::uint32_t d = 0; d < 7; ++d) {
    // The record counts from Sunday, the locale items from Monday.
    std::uint32_t giorno = (d + 6) % 7;
    // For Sunday, d = 0 gives offset 6, the last of the seven day items; for Monday, d = 1 gives
    // offset 0.
    settings->ShortDayNames[d] =
        ReadName(locale, kDatoNomeGiornoBreve1 + giorno, kGiorniBrevi[d]);
    settings->LongDayNames[d] =
        ReadName(locale, kDatoNomeGiorno1 + giorno, kGiorni[d]);
  }
  for (std::uint32_t m = 0; m < 12; ++m) {
    settings->ShortMonthNames[m] =
        ReadName(locale, kDatoNomeMeseBreve1 + m, kMesiBrevi[m]);
    settings->LongMonthNames[m] =
        ReadName(locale, kDatoNomeMese1 + m, kMesi[m]);
  }
  // Read before the pictures, since both conversions below replace this very character.
  settings->DateSeparator = ReadLocaleChar(locale, kDatoSeparatoreData, u'/');
  // Taken from the locale itself, not from the global, so the settings of any locale can be filled
  // without InitLocaleSettings.
  const TLocaleLanguage lingua = GetLocaleLanguage(locale);
  settings->ShortDateFormat = ConvertDatePicture(
      locale, lingua, kDatoDataBreve, u"m/d/yy", settings->DateSeparator);
  settings->LongDateFormat = ConvertDatePicture(
      locale, lingua, kDatoDataLunga, u"mmmm d, yyyy", settings->DateSeparator);
  settings->TimeSeparator = ReadLocaleChar(locale, kDatoSeparatoreOrario, u':');
  // ReadLocaleText keeps an empty designator empty, where ReadName would put a default in its
  // place.
  settings->TimeAMString = ReadLocaleText(locale, kDatoAm, u"am");
  settings->TimePMString = ReadLocaleText(locale, kDatoPm, u"pm");

  // The time pictures are assembled, not read: the colons stand for the
  // time separator and AMPM for the designators.
  std::u16string ora =
      ReadLocaleNumber(locale, kDatoZeroOra, 0) != 0 ? u"hh" : u"h";
  // Both stay empty when the time format is not 0; the position item is then not read, and the
  // pictures carry no AMPM.
  std::u16string prima, dopo;
  if (ReadLocaleNumber(locale, kDatoFormatoOrario, 0) == 0) {
    if (ReadLocaleNumber(locale, kDatoPosizioneAmPm, 0) != 0) {
      prima = u"AMPM ";
    } else {
      dopo = u" AMPM";
    }
  }
  settings->ShortTimeFormat = prima + ora + u":mm" + dopo;
  settings->LongTimeFormat = prima + ora + u":mm:ss" + dopo;
}

TLocaleLanguage GetLocaleLanguage(TFonteLocale* locale) {
  // The low 16 bits hold the language: 0x00050411 is cut to 0x0411, whose low ten bits give
  // primary 0x11 and whose upper six give sublanguage 1. Where they are 0, the defaults of
  // TLocaleLanguage stand.
  const std::uint32_t lingua = locale->Identificatore() & 0xFFFF;
  TLocaleLanguage language;
  if (lingua != 0) {
    language.PrimaryLanguage = static_cast<int>(lingua & 0x3FF);
    language.SubLanguage = static_cast<int>(lingua >> 10);
  }
  return language;
}

void InitLocaleSettings(TFonteLocale* locale) {
  LocaleLanguage = GetLocaleLanguage(locale);
  FillFormatSettings(locale, &ProcessFormatSettings);
}

}  // namespace tolbex
