// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "naming/data_ora.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "naming/impostazioni_locali.h"
#include "naming/suffissi.h"
#include "os/ascii.h"
#include "os/eccezioni.h"
#include "os/locale.h"
#include "os/sistema.h"
#include "os/testo.h"
#include "os/utf.h"

namespace tolbex {

namespace {

// Converts between calendar fields and a day count whose fraction is the time of day, and writes
// such a value out by a format string. InserisciData takes one reading of the clock through
// CurrentLocalDateTime, has FormatDateTimeText render it and inserts the result in the new name.
// The rendering is done by a TFormattatore: Espandi walks a format, Carattere takes one token at a
// time, and tokens that stand for a whole format call Espandi again. All of these write to one
// bounded area, while the decoded date and time belong to a single expansion.
constexpr std::int64_t kMillisecondiAlGiorno = 86'400'000;
// Days from 0001-01-01 (counted as day 1) to 1899-12-30.
constexpr std::int64_t kGiorniPrimaDel1899 = 693'594;
// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kGiorniPrimaDel1970 = 25'569;

// Days before each month, by row for common and leap years. Month m starts after entry m - 1 and
// has entry m less entry m - 1 days: February of a leap year has 60 - 31 = 29.
constexpr int kGiorniPrimaDelMese[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

bool Bisestile(int anno) {
  return (anno % 4 == 0 && anno % 100 != 0) || anno % 400 == 0;
}

// Rounds the quotient down where plain division rounds towards zero, so that with a positive |b|
// the remainder left to the caller is never negative: -1 by 7 gives -1, remainder 6.
std::int64_t DivisioneInGiu(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The rounded count of milliseconds of |value|, split into whole days and
// the millisecond of the day.
void Dividi(DateTimeValue value, std::int64_t* giorni, std::int64_t* ms) {
  // Rounding comes before the split, so a value a hair below midnight moves to the next day with
  // time 0 and never shows as hour 24. Date, time and weekday all start from this split and so
  // agree. Days before the epoch work too: -0.25 is day -1 at 64'800'000 ms, 18:00.
  auto totale = static_cast<std::int64_t>(
      std::llround(value * static_cast<double>(kMillisecondiAlGiorno)));
  *giorni = DivisioneInGiu(totale, kMillisecondiAlGiorno);
  *ms = totale - *giorni * kMillisecondiAlGiorno;
}

// True when an am/pm pattern begins at |i|.
bool CominciaAmPm(std::u16string_view f, std::size_t i) {
  return IniziaSenzaCaso(f, i, u"AM/PM") || IniziaSenzaCaso(f, i, u"A/P") ||
         IniziaSenzaCaso(f, i, u"AMPM");
}

// The code units of the first |quanti| characters of |testo|.
std::size_t UnitaDeiCaratteri(std::u16string_view testo, std::size_t quanti) {
  // Steps by whole characters, so that a cut made at the result does not split a surrogate pair.
  std::size_t i = 0;
  for (; i < testo.size() && quanti > 0; --quanti)
    i += LarghezzaUtf16(testo, i);
  return i;
}

std::size_t ContaCaratteri(std::u16string_view testo) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < testo.size(); i += LarghezzaUtf16(testo, i)) ++n;
  return n;
}

// One call of FormatDateTimeText: the output area, the depth, and the
// expansion of one format at a time.
class TFormattatore {
 public:
  TFormattatore(DateTimeValue value, const TLeggiImpostazioni& settings,
                TFonteLocale* calendar, const TLocaleLanguage& language)
      : valore_(value),
        leggi_(settings),
        calendario_(calendar),
        lingua_(language) {}

  void Espandi(std::u16string_view formato);

  std::u16string Risultato() const { return std::u16string(area_, riempiti_); }

 private:
  // The state of one expansion, with the date and time of the value
  // decoded when first needed.
  struct TEspansione {
    std::u16string_view f;
    std::size_t pos = 0;
    // Starts as a blank, so an M before any hour is a month.
    char16_t ultima = u' ';  // the last letter read as a token character
    // Fresh for each expansion: an am/pm pattern in the outer format does not change the hours of
    // a nested one.
    bool dodici_ore = false;
    bool data_letta = false;
    bool orario_letto = false;
    int anno = 0, mese = 0, giorno = 0;
    int ora = 0, minuto = 0, secondo = 0, millisecondo = 0;
  };

  void Data(TEspansione* e) const {
    if (!e->data_letta) DecodeDate(valore_, &e->anno, &e->mese, &e->giorno);
    e->data_letta = true;
  }
  void Orario(TEspansione* e) const {
    if (!e->orario_letto) {
      DecodeTime(valore_, &e->ora, &e->minuto, &e->secondo, &e->millisecondo);
    }
    e->orario_letto = true;
  }

  // The settings, read when a token first needs them.
  const TFormatSettings& S() {
    // leggi_ runs at most once for each formatter, and not at all for a format of digits alone
    // such as yyyymmdd.
    if (impostazioni_ == nullptr) impostazioni_ = &leggi_();
    return *impostazioni_;
  }

  // The day of the week as an index of the day names.
  std::size_t Giorno() const {
    // DayOfWeek counts from 1, the name tables from 0.
    return static_cast<std::size_t>(DayOfWeek(valore_) - 1);
  }

  void Carattere(TEspansione* e);
  void Simbolo(TEspansione* e, char16_t u, std::size_t n);
  void Ore(TEspansione* e, std::size_t n);
  void Modello(TEspansione* e);
  void Virgolette(TEspansione* e, char16_t virgoletta);
  void Era(TEspansione* e, char16_t u, std::size_t n);

  void Scrivi(std::u16string_view testo) {
    // Text that does not fit is cut without an error. riempiti_ never passes kMaxDateTimeText, so
    // the subtraction cannot wrap.
    std::size_t spazio = kMaxDateTimeText - riempiti_;
    if (testo.size() > spazio) testo = testo.substr(0, spazio);
    testo.copy(area_ + riempiti_, testo.size());
    riempiti_ += testo.size();
  }
  void Scrivi(char16_t c) { Scrivi(std::u16string_view(&c, 1)); }
  // A NUL separator stands for none and writes nothing.
  void ScriviSeparatore(char16_t c) {
    if (c != u'\0') Scrivi(c);
  }

  // |numero|, not negative, with leading zeros up to |cifre| digits.
  void ScriviNumero(int numero, int cifre) {
    // Filled from the end, lowest digit first. With 7 and |cifre| 2, the 7 goes to the last place,
    // the 0 before it, and the loop stops at n = 2. |cifre| must not exceed the 16 places; the
    // callers ask for at most 4.
    char16_t testo[16];
    std::size_t n = 0;
    auto resto = static_cast<unsigned>(numero);
    do {
      testo[sizeof testo / sizeof testo[0] - ++n] =
          static_cast<char16_t>(u'0' + resto % 10);
      resto /= 10;
    } while (resto != 0 || n < static_cast<std::size_t>(cifre));
    Scrivi(
        std::u16string_view(testo + (sizeof testo / sizeof testo[0] - n), n));
  }

  DateTimeValue valore_;
  // Held by reference, like lingua_: both must outlive the formatter.
  const TLeggiImpostazioni& leggi_;
  const TFormatSettings* impostazioni_ = nullptr;
  TFonteLocale* calendario_;
  const TLocaleLanguage& lingua_;
  char16_t area_[kMaxDateTimeText];
  std::size_t riempiti_ = 0;
  int profondita_ = 0;
};

// Appends the expansion of |formato|, up to its first NUL, to the area. The depth limit ends
// formats that name themselves: if ShortDateFormat contains a C, the outer format is at depth 1,
// ShortDateFormat at depth 2, and its C expands no further.
void TFormattatore::Espandi(std::u16string_view formato) {
  formato = formato.substr(0, formato.find(u'\0'));
  constexpr int kProfonditaMassima = 2;
  if (formato.empty() || profondita_ == kProfonditaMassima) return;
  ++profondita_;
  TEspansione e;
  e.f = formato;
  // Once the area is full nothing more goes in: stop reading.
  while (e.pos < e.f.size() && riempiti_ < kMaxDateTimeText) Carattere(&e);
  --profondita_;
}

// Consumes one token or one literal character and must always move pos forward, or the loop in
// Espandi would not end.
void TFormattatore::Carattere(TEspansione* e) {
  char16_t c = e->f[e->pos];
  if (Surrogato(c)) {
    std::size_t n = LarghezzaUtf16(e->f, e->pos);
    Scrivi(e->f.substr(e->pos, n));
    // A surrogate breaks the link between an hour and a following M; punctuation does not, so the
    // mm in hh:mm still means minutes.
    e->ultima = u' ';
    e->pos += n;
    return;
  }
  ++e->pos;
  char16_t u = MaiuscolaAscii(c);
  if (u >= u'A' && u <= u'Z') {
    // The N is then stored as the last letter, so in "hh:mm mm" the first mm is minutes and the
    // second the month.
    if (u == u'M' && e->ultima == u'H') u = u'N';  // minutes after an hour
    e->ultima = u;
  }
  switch (u) {
    case u'C':
    case u'D':
    case u'E':
    case u'G':
    case u'H':
    case u'M':
    case u'N':
    case u'S':
    case u'T':
    case u'Y':
    case u'Z': {
      std::size_t n = 1;
      // Compared with |c| as typed, not with its capital: a change of case starts a new run, and
      // "dD" writes the day twice.
      while (e->pos < e->f.size() && e->f[e->pos] == c) {
        ++n;
        ++e->pos;
      }
      Simbolo(e, u, n);
      break;
    }
    case u'A':
      // Modello matches its patterns from the A itself, so the step past it is undone.
      --e->pos;
      Modello(e);
      break;
    case u'/':
      ScriviSeparatore(S().DateSeparator);
      break;
    case u':':
      ScriviSeparatore(S().TimeSeparator);
      break;
    case u'"':
    case u'\'':
      Virgolette(e, c);
      break;
    default:
      Scrivi(c);
  }
}

// A run of |n| of the token letter |u|.
void TFormattatore::Simbolo(TEspansione* e, char16_t u, std::size_t n) {
  switch (u) {
    case u'D':
      if (n <= 2) {
        Data(e);
        ScriviNumero(e->giorno, static_cast<int>(n));
      } else if (n == 3) {
        Scrivi(S().ShortDayNames[Giorno()]);
      } else if (n == 4) {
        Scrivi(S().LongDayNames[Giorno()]);
      } else {
        // Five letters give the short date format, six or more the long one.
        Espandi(n == 5 ? S().ShortDateFormat : S().LongDateFormat);
      }
      break;
    case u'M':
      Data(e);
      if (n <= 2) {
        ScriviNumero(e->mese, static_cast<int>(n));
      } else {
        Scrivi(
            (n == 3
                 ? S().ShortMonthNames
                 : S().LongMonthNames)[static_cast<std::size_t>(e->mese - 1)]);
      }
      break;
    case u'N':
      Orario(e);
      ScriviNumero(e->minuto, n == 1 ? 1 : 2);
      break;
    case u'Y':
      Data(e);
      if (n <= 2) {
        // One or two letters both give two digits, 2005 as 05; three or more give four.
        ScriviNumero(e->anno % 100, 2);
      } else {
        ScriviNumero(e->anno, 4);
      }
      break;
    case u'H':
      Ore(e, n);
      break;
    case u'S':
      Orario(e);
      ScriviNumero(e->secondo, n == 1 ? 1 : 2);
      break;
    case u'Z':
      Orario(e);
      // The length sets the least number of digits and cuts nothing: 7 ms is 7, 07 or 007, while
      // 123 ms is 123 even for a single z.
      ScriviNumero(e->millisecondo, n < 3 ? static_cast<int>(n) : 3);
      break;
    case u'T':
      Espandi(n == 1 ? S().ShortTimeFormat : S().LongTimeFormat);
      break;
    case u'C':
      Espandi(S().ShortDateFormat);
      Orario(e);
      // Milliseconds are not looked at: half a second past midnight still gives the date alone.
      if (e->ora != 0 || e->minuto != 0 || e->secondo != 0) {
        Scrivi(u' ');
        Espandi(S().LongTimeFormat);
      }
      break;
    default:  // E and G
      Era(e, u, n);
  }
}

// An hour run: the rest of the format decides between the 24-hour and the
// 12-hour clock, unless an am/pm pattern already chose the latter.
void TFormattatore::Ore(TEspansione* e, std::size_t n) {
  bool tra_virgolette = false;
  for (std::size_t i = e->pos; i < e->f.size(); i += LarghezzaUtf16(e->f, i)) {
    char16_t c = e->f[i];
    // The search stops at the next hour letter, as that run makes its own search.
    if (c == u'h' || c == u'H') break;
    if (c == u'"' || c == u'\'') {
      tra_virgolette = !tra_virgolette;
    } else if ((c == u'a' || c == u'A') && !tra_virgolette) {
      // Only the first A outside quotes counts, whether or not it begins a pattern. At 15:00, "hh
      // am/pm" gives 03 and "hh" alone 15.
      if (CominciaAmPm(e->f, i)) e->dodici_ore = true;
      break;
    }
  }
  Orario(e);
  int ora = e->ora;
  if (e->dodici_ore) {
    // Midnight is 12 and noon stays 12; 15 becomes 3.
    if (ora == 0) {
      ora = 12;
    } else if (ora > 12) {
      ora -= 12;
    }
  }
  ScriviNumero(ora, n == 1 ? 1 : 2);
}

// The letter A at the read position: an am/pm or day-name pattern, or
// the letter itself.
void TFormattatore::Modello(TEspansione* e) {
  std::u16string_view f = e->f;
  std::size_t i = e->pos;
  auto pomeriggio = [&] {
    Orario(e);
    return e->ora >= 12;
  };
  if (IniziaSenzaCaso(f, i, u"AM/PM")) {
    // The text is copied from the format, in the case typed there: "am/PM" gives am in the morning
    // and PM from 12:00 on. AMPM below takes the strings of the settings instead.
    Scrivi(f.substr(pomeriggio() ? i + 3 : i, 2));
    e->pos += 5;
    e->dodici_ore = true;
  } else if (IniziaSenzaCaso(f, i, u"A/P")) {
    Scrivi(f.substr(pomeriggio() ? i + 2 : i, 1));
    e->pos += 3;
    e->dodici_ore = true;
  } else if (IniziaSenzaCaso(f, i, u"AMPM")) {
    Scrivi(pomeriggio() ? S().TimePMString : S().TimeAMString);
    e->pos += 4;
    e->dodici_ore = true;
  } else if (IniziaSenzaCaso(f, i, u"AAAA")) {
    Scrivi(S().LongDayNames[Giorno()]);
    e->pos += 4;
  } else if (IniziaSenzaCaso(f, i, u"AAA")) {
    Scrivi(S().ShortDayNames[Giorno()]);
    e->pos += 3;
  } else {
    Scrivi(f[i]);
    e->pos += 1;
  }
}

// Literal text up to the next |virgoletta| or the end of the format.
void TFormattatore::Virgolette(TEspansione* e, char16_t virgoletta) {
  // pos is already past the opening quote. The other kind of quote is plain text in here, and
  // without a closing quote the rest of the format is literal.
  std::size_t fine = e->f.find(virgoletta, e->pos);
  if (fine == std::u16string_view::npos) fine = e->f.size();
  Scrivi(e->f.substr(e->pos, fine - e->pos));
  e->pos = fine == e->f.size() ? fine : fine + 1;
}

// An era name (G) or a year within the era (E), from the alternate
// calendar of the settings locale; nothing when it gives no text.
void TFormattatore::Era(TEspansione* e, char16_t u, std::size_t n) {
  if (calendario_ == nullptr) return;
  Data(e);
  std::u16string_view immagine = u == u'G' ? u"gg" : n <= 2 ? u"yy" : u"yyyy";
  std::u16string testo;
  if (!calendario_->DataEra(e->anno, e->mese, e->giorno, immagine, &testo)) {
    return;
  }
  std::u16string_view parte = testo;
  // A single G shortens the era name: to its first character for Japanese, and to its last two for
  // a four-character name in Traditional Chinese.
  if (u == u'G' && n == 1) {
    if (lingua_.PrimaryLanguage == kLinguaGiapponese) {
      parte = parte.substr(0, UnitaDeiCaratteri(parte, 1));
    } else if (lingua_.PrimaryLanguage == kLinguaCinese &&
               lingua_.SubLanguage == kSubLinguaCineseTradizionale &&
               ContaCaratteri(parte) == 4) {
      parte = parte.substr(UnitaDeiCaratteri(parte, 2));
    }
  } else if (u == u'E' && n == 1 && !parte.empty() && parte[0] == u'0') {
    parte = parte.substr(1);
  }
  Scrivi(parte);
}

}  // namespace

// False, with |*value| left alone, for a date that does not exist. The month is checked before it
// serves as an index into the table.
bool TryEncodeDate(int year, int month, int day, DateTimeValue* value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) {
    return false;
  }
  const int* prima = kGiorniPrimaDelMese[Bisestile(year) ? 1 : 0];
  if (day > prima[month] - prima[month - 1]) return false;
  std::int64_t y = year - 1;
  // Whole years before this one with their leap days, then the days of this year. For 1899-12-30,
  // y is 1898: 692'770 + 474 - 18 + 4 + 334 + 30 = 693'594, so the result is 0.
  std::int64_t giorni = y * 365 + y / 4 - y / 100 + y / 400 + prima[month - 1] +
                        day - kGiorniPrimaDel1899;
  *value = static_cast<DateTimeValue>(giorni);
  return true;
}

// Gives a fraction of a day from 0 up to but not including 1, 18:00 being 0.75, which can be added
// to a date. A second of 60 is refused.
bool TryEncodeTime(int hour, int minute, int second, int millisecond,
                   DateTimeValue* value) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59 || millisecond < 0 || millisecond > 999) {
    return false;
  }
  *value = static_cast<DateTimeValue>(hour * 3'600'000 + minute * 60'000 +
                                      second * 1'000 + millisecond) /
           static_cast<DateTimeValue>(kMillisecondiAlGiorno);
  return true;
}

void DecodeDate(DateTimeValue value, int* year, int* month, int* day) {
  std::int64_t giorni, ms;
  Dividi(value, &giorni, &ms);
  // Days to a civil date, by eras of 400 years starting on 1 March.
  std::int64_t z = giorni - kGiorniPrimaDel1970 + 719'468;
  // Rounded down, so giorno_era lies in 0 to 146'096 also for dates before the first era.
  std::int64_t era = DivisioneInGiu(z, 146'097);
  std::int64_t giorno_era = z - era * 146'097;
  // Takes the leap days out before dividing by 365, so that the last day of a leap year stays in
  // its year: day 1460, a 29 February, gives (1460 - 1) / 365 = 3, not 4.
  std::int64_t anno_era = (giorno_era - giorno_era / 1460 +
                           giorno_era / 36'524 - giorno_era / 146'096) /
                          365;
  // 1970-01-01 has z = 719'468, era 4, giorno_era 135'080 and anno_era 369, which leaves day 306
  // of a year begun in March. mese_marzo is then 10, January, and the year 369 + 1600 + 1 = 1970.
  std::int64_t giorno_anno =
      giorno_era - (365 * anno_era + anno_era / 4 - anno_era / 100);
  // Months count from March as 0, which puts the leap day at the end of the year, where it shifts
  // no other month.
  std::int64_t mese_marzo = (5 * giorno_anno + 2) / 153;
  *day = static_cast<int>(giorno_anno - (153 * mese_marzo + 2) / 5 + 1);
  *month = static_cast<int>(mese_marzo < 10 ? mese_marzo + 3 : mese_marzo - 9);
  *year = static_cast<int>(anno_era + era * 400 + (*month <= 2 ? 1 : 0));
}

void DecodeTime(DateTimeValue value, int* hour, int* minute, int* second,
                int* millisecond) {
  std::int64_t giorni, ms;
  Dividi(value, &giorni, &ms);
  // ms is always below one day, so the hour stays within 0 to 23.
  std::int64_t minuti = ms / 60'000;
  *hour = static_cast<int>(minuti / 60);
  *minute = static_cast<int>(minuti % 60);
  *second = static_cast<int>(ms % 60'000 / 1'000);
  *millisecond = static_cast<int>(ms % 1'000);
}

int DayOfWeek(DateTimeValue value) {
  std::int64_t giorni, ms;
  Dividi(value, &giorni, &ms);
  // 0001-01-01, a Monday, is day 1, so multiples of 7 are Sundays and the result runs from 1 for
  // Sunday to 7 for Saturday. 1899-12-30 leaves 693'594 mod 7 = 6 and gives 7.
  std::int64_t t = giorni + kGiorniPrimaDel1899;
  return static_cast<int>(t - DivisioneInGiu(t, 7) * 7) + 1;
}

std::u16string FormatDateTimeText(std::u16string_view format,
                                  DateTimeValue value,
                                  const TLeggiImpostazioni& settings,
                                  TFonteLocale* calendar,
                                  const TLocaleLanguage& language) {
  // Cut here as well as in Espandi, so that a format beginning with a NUL counts as empty and
  // becomes C.
  format = format.substr(0, format.find(u'\0'));
  TFormattatore formattatore(value, settings, calendar, language);
  formattatore.Espandi(format.empty() ? u"C" : format);
  return formattatore.Risultato();
}

DateTimeValue CurrentLocalDateTime(TSistema* sistema) {
  TMomentoLocale momento;
  DateTimeValue data, tempo;
  // |data| and |tempo| have no value until their encoders succeed; each failure throws before the
  // sum reads them.
  if (!sistema->LeggiMomentoLocale(&momento) ||
      !TryEncodeDate(momento.anno, momento.mese, momento.giorno, &data)) {
    throw EConvertError("Invalid argument to date encode",
                        IndirizzoDi(&CurrentLocalDateTime));
  }
  if (!TryEncodeTime(momento.ora, momento.minuto, momento.secondo,
                     momento.millisecondo, &tempo)) {
    throw EConvertError("Invalid argument to time encode",
                        IndirizzoDi(&CurrentLocalDateTime));
  }
  return data + tempo;
}

void InserisciData(TSistema* sistema, TFonteLocale* locale,
                   TTesto* formato_data, TTesto* nuovo_nome) {
  // The first character is the option's letter, so |*formato_data| must not be empty. A letter
  // alone gets the default format, and the caller sees the change; 7 March 2026 then gives
  // 20260307.
  if (formato_data->size() == 1) *formato_data = TestoUtf8("dyyyymmdd");
  const std::u16string formato = InUtf16(formato_data->substr(1));
  const DateTimeValue adesso = CurrentLocalDateTime(sistema);
  // Run by the formatter only when a token needs the settings. The reference return type matters:
  // S() keeps the address of what it gets, which must be ProcessFormatSettings itself and not a
  // copy.
  const TLeggiImpostazioni impostazioni = [locale]() -> const TFormatSettings& {
    if (locale != nullptr) InitLocaleSettings(locale);
    return ProcessFormatSettings;
  };
  const TLocaleLanguage lingua =
      locale != nullptr ? GetLocaleLanguage(locale) : LocaleLanguage;
  *nuovo_nome = InserisciSuffisso(
      *nuovo_nome, DaUtf16(FormatDateTimeText(formato, adesso, impostazioni,
                                              locale, lingua)));
}

}  // namespace tolbex
