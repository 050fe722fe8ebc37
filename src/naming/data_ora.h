// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_NAMING_DATA_ORA_H_
#define TOLBEX_NAMING_DATA_ORA_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "naming/impostazioni_locali.h"
#include "os/locale.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

// A moment: whole days since 1899-12-30 in the proleptic Gregorian calendar,
// and the elapsed part of the day as the fraction (0.5 is noon).
using DateTimeValue = double;

// The value of a date (year 1 to 9999) and of a time of day; false, with
// |*value| untouched, when a field is out of range.
bool TryEncodeDate(int year, int month, int day, DateTimeValue* value);
bool TryEncodeTime(int hour, int minute, int second, int millisecond,
                   DateTimeValue* value);

// The fields of |value|, taken apart through its rounded count of
// milliseconds.
void DecodeDate(DateTimeValue value, int* year, int* month, int* day);
void DecodeTime(DateTimeValue value, int* hour, int* minute, int* second,
                int* millisecond);

// 1 for Sunday to 7 for Saturday.
int DayOfWeek(DateTimeValue value);

// The most code units that FormatDateTimeText returns.
inline constexpr std::size_t kMaxDateTimeText = 256;

// Gives the settings a format is written with; asked at most once per
// call of FormatDateTimeText, and only when a token needs them.
using TLeggiImpostazioni = std::function<const TFormatSettings&()>;

// |value| written by |format| with the names, separators and pictures of
// the settings that |settings| gives, asked only if a token depends on the
// locale (so a format of digits and literal text reads no locale data); the
// empty format is "C". The era tokens ask |calendar| for the locale's
// alternate calendar (none when it is null) and shorten its era names as
// |language| does. Never fails: what cannot be written is left out, and the
// result is cut at kMaxDateTimeText code units.
std::u16string FormatDateTimeText(std::u16string_view format,
                                  DateTimeValue value,
                                  const TLeggiImpostazioni& settings,
                                  TFonteLocale* calendar,
                                  const TLocaleLanguage& language);

// The same, with the settings at hand.
inline std::u16string FormatDateTimeText(std::u16string_view format,
                                         DateTimeValue value,
                                         const TFormatSettings& settings,
                                         TFonteLocale* calendar,
                                         const TLocaleLanguage& language) {
  return FormatDateTimeText(
      format, value,
      [&settings]() -> const TFormatSettings& { return settings; }, calendar,
      language);
}

// The local date and time of |sistema|'s clock, to the millisecond. Raises
// EConvertError when the clock's year is outside 1 to 9999 ("Invalid
// argument to date encode") or a time field is out of range ("Invalid
// argument to time encode").
DateTimeValue CurrentLocalDateTime(TSistema* sistema);

// The date step of a new name: |*formato_data|, the -d option's text
// lower-cased ("d" alone becomes "dyyyymmdd"), gives after its letter the
// format of the local date and time now (CurrentLocalDateTime), which goes
// into |*nuovo_nome| as a part (InserisciSuffisso) as it comes. The
// settings are read from |locale| into ProcessFormatSettings here, once,
// and only when the format has a token that needs them, so that a format
// of digits and literal text opens no locale data at all; kept as they are
// when |locale| is null. Raises EConvertError as CurrentLocalDateTime does.
// REQUIRES: |*formato_data| is not empty.
void InserisciData(TSistema* sistema, TFonteLocale* locale,
                   TTesto* formato_data, TTesto* nuovo_nome);

}  // namespace tolbex

#endif  // TOLBEX_NAMING_DATA_ORA_H_
