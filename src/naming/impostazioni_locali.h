// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_NAMING_IMPOSTAZIONI_LOCALI_H_
#define TOLBEX_NAMING_IMPOSTAZIONI_LOCALI_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/locale.h"

namespace tolbex {

// The locale's names, separators and pictures that the date formatter
// reads. A separator of 0 stands for no character at all.
struct TFormatSettings {
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
  std::u16string ShortDateFormat;
  std::u16string LongDateFormat;
  std::u16string TimeAMString;
  std::u16string TimePMString;
  std::u16string ShortTimeFormat;
  std::u16string LongTimeFormat;
  std::array<std::u16string, 12> ShortMonthNames;  // [0] is January
  std::array<std::u16string, 12> LongMonthNames;
  std::array<std::u16string, 7> ShortDayNames;  // [0] is Sunday
  std::array<std::u16string, 7> LongDayNames;
};

// The language of the settings locale, from its language identifier;
// English (United States) when that is 0.
struct TLocaleLanguage {
  int PrimaryLanguage = kLinguaInglese;
  int SubLanguage = kSubLinguaPredefinita;  // English (United States)
};

// Filled once per run by InitLocaleSettings, when the date step needs them;
// read-only afterwards.
extern TFormatSettings ProcessFormatSettings;
extern TLocaleLanguage LocaleLanguage;

// Fills LocaleLanguage from the identifier of |locale|, then
// ProcessFormatSettings from its items.
void InitLocaleSettings(TFonteLocale* locale);

// The language of |locale|, from its identifier alone: no item is read.
TLocaleLanguage GetLocaleLanguage(TFonteLocale* locale);

// Fills |*settings| from the items of |locale|; every item that cannot be
// read takes its default, and every missing name its English one.
void FillFormatSettings(TFonteLocale* locale, TFormatSettings* settings);

// Item |dato| of |locale|, or |predefinito| when it cannot be read or is
// longer than 255 code units. An empty item gives the empty text.
std::u16string ReadLocaleText(TFonteLocale* locale, std::uint32_t dato,
                              std::u16string_view predefinito);

// Item |dato| as one character: its one code unit, 0 when it is empty, or
// |predefinito| when it cannot be read or is longer.
char16_t ReadLocaleChar(TFonteLocale* locale, std::uint32_t dato,
                        char16_t predefinito);

// The date picture of item |dato| (or |predefinito|) for the formatter:
// years counted by era where the locale's calendar does so (Japanese,
// Taiwanese and Korean calendars), era letters dropped for Chinese, Japanese
// and Korean (|language|) otherwise, and each |separatore| written as "/".
std::u16string ConvertDatePicture(TFonteLocale* locale,
                                  const TLocaleLanguage& language,
                                  std::uint32_t dato,
                                  std::u16string_view predefinito,
                                  char16_t separatore);

}  // namespace tolbex

#endif  // TOLBEX_NAMING_IMPOSTAZIONI_LOCALI_H_
