// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "naming/data_ora.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naming/impostazioni_locali.h"
#include "os/eccezioni.h"
#include "os/utf.h"
#include "prova/impostazioni_prova.h"
#include "prova/sistema_finto.h"

namespace tolbex {
namespace {

// Checks the conversions between dates and values, the reading of the clock, and the text
// formatter. The value tests compare against known days, a walk over the whole calendar and a
// sampling of times of day; the clock tests set the moment that a fake system reports. The
// formatter tests share a fixture whose settings, fake calendar and language a test may change
// before it calls F, which converts UTF-8 on the way in and out. This helper builds the moments
// they use and records a failure if a field is refused.
DateTimeValue Momento(int anno, int mese, int giorno, int ora = 0,
                      int minuto = 0, int secondo = 0, int ms = 0) {
  DateTimeValue data = 0, tempo = 0;
  EXPECT_TRUE(TryEncodeDate(anno, mese, giorno, &data));
  EXPECT_TRUE(TryEncodeTime(ora, minuto, secondo, ms, &tempo));
  return data + tempo;
}

TEST(DateTimeValueTest, KnownDays) {
  struct Caso {
    int anno, mese, giorno;
    double valore;
    int giorno_settimana;
  };
  // The rows cover day zero, both ends of the accepted range and the leap day of 2000. 1900-03-01
  // is 61 because February 1900 ends at 60; a leap day there would make it 62.
  for (const Caso& c : std::vector<Caso>{
           {1899, 12, 30, 0, 7},
           {1899, 12, 31, 1, 1},
           {1900, 3, 1, 61, 5},  // 1900 is not a leap year
           {2000, 2, 29, 36585, 3},
           {2007, 8, 5, 39299, 1},
           {2007, 8, 31, 39325, 6},
           {1, 1, 1, -693593, 2},
           {9999, 12, 31, 2958465, 6},
       }) {
    SCOPED_TRACE(c.anno * 10000 + c.mese * 100 + c.giorno);
    // Starts at a number that no row expects, so a call that returns true without writing is
    // noticed.
    DateTimeValue v = -1e9;
    ASSERT_TRUE(TryEncodeDate(c.anno, c.mese, c.giorno, &v));
    EXPECT_EQ(v, c.valore);
    EXPECT_EQ(DayOfWeek(v), c.giorno_settimana);
  }
}

TEST(DateTimeValueTest, OutOfRangeFieldsAreRefused) {
  // One variable serves all the refusals, so the single check for 42 after them shows that none
  // wrote to it.
  DateTimeValue v = 42;
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, &v));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, &v));
  EXPECT_FALSE(TryEncodeDate(2007, 0, 1, &v));
  EXPECT_FALSE(TryEncodeDate(2007, 13, 1, &v));
  EXPECT_FALSE(TryEncodeDate(2007, 4, 31, &v));
  EXPECT_FALSE(TryEncodeDate(2007, 4, 0, &v));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, &v));
  EXPECT_FALSE(TryEncodeDate(2100, 2, 29, &v));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, &v));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, &v));
  EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, &v));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, &v));
  EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, &v));
  EXPECT_EQ(v, 42);
  // 2004 is an ordinary leap year and 1600 a century divisible by 400, the counterpart of 1900 and
  // 2100 refused above.
  EXPECT_TRUE(TryEncodeDate(2004, 2, 29, &v));
  EXPECT_TRUE(TryEncodeDate(1600, 2, 29, &v));
}

// Every day from year 1 to 9999 decodes to itself, one value apart from the
// day before, with the week going round.
TEST(DateTimeValueTest, EveryDayRoundTrips) {
  // The expected value is counted up one day at a time from the first date, independently of the
  // closed formula under test.
  constexpr int kGiorni[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  DateTimeValue atteso = -693593;
  int settimana = 2;  // 0001-01-01 was a Monday
  for (int anno = 1; anno <= 9999; ++anno) {
    bool bisestile = (anno % 4 == 0 && anno % 100 != 0) || anno % 400 == 0;
    for (int mese = 1; mese <= 12; ++mese) {
      int fine = kGiorni[mese - 1] + (mese == 2 && bisestile ? 1 : 0);
      for (int giorno = 1; giorno <= fine; ++giorno) {
        DateTimeValue v;
        ASSERT_TRUE(TryEncodeDate(anno, mese, giorno, &v));
        ASSERT_EQ(v, atteso);
        // Just before midnight, where rounding matters most.
        DateTimeValue sera = v + 86'399'999.0 / 86'400'000.0;
        // One millisecond before midnight must still decode to the same date and weekday; a
        // coarser rounding would move it to the next day.
        int a, m, g;
        DecodeDate(sera, &a, &m, &g);
        ASSERT_EQ(a * 10000 + m * 100 + g, anno * 10000 + mese * 100 + giorno);
        ASSERT_EQ(DayOfWeek(sera), settimana);
        atteso += 1;
        // Goes from 7 back to 1: 7 % 7 + 1 = 1.
        settimana = settimana % 7 + 1;
      }
      // The day after the month's last is refused. The running count serves as the output, so a
      // stray write would also upset the comparison for the following day.
      ASSERT_FALSE(TryEncodeDate(anno, mese, fine + 1, &atteso));
    }
  }
}

TEST(DateTimeValueTest, TimesRoundTripToTheMillisecond) {
  // The larger the day number, the fewer bits of the double are left for the fraction, so the last
  // accepted day is the hardest case.
  for (DateTimeValue giorno : {0.0, 39325.0, 2958465.0}) {
    // The odd step varies hours, minutes, seconds and milliseconds together. The last start is
    // 85,998,538, so adding up to 999 stays within the day.
    for (int ms = 0; ms < 86'400'000; ms += 999'983) {
      for (int passo : {0, 1, 999}) {
        int totale = ms + passo;
        DateTimeValue tempo;
        ASSERT_TRUE(TryEncodeTime(totale / 3'600'000, totale / 60'000 % 60,
                                  totale / 1000 % 60, totale % 1000, &tempo));
        int h, m, s, z;
        DecodeTime(giorno + tempo, &h, &m, &s, &z);
        ASSERT_EQ(((h * 60 + m) * 60 + s) * 1000 + z, totale);
      }
    }
    int h, m, s, z;
    DecodeTime(giorno + 86'399'999.0 / 86'400'000.0, &h, &m, &s, &z);
    // The fields are packed into one decimal number, so 23:59:59.999 reads 235,959,999.
    EXPECT_EQ(h * 10'000'000 + m * 100'000 + s * 1000 + z, 235'959'999);
    // Half a millisecond before midnight rounds to the next day.
    DateTimeValue quasi = giorno + (86'400'000.0 - 0.4) / 86'400'000.0;
    DecodeTime(quasi, &h, &m, &s, &z);
    // The fields aren't negative, so a zero sum means that all four are zero.
    EXPECT_EQ(h + m + s + z, 0);
    EXPECT_EQ(DayOfWeek(quasi), DayOfWeek(giorno + 1));
  }
}

// The value is a sum of doubles, so it is checked by what it decodes to, to
// the millisecond, not bit for bit.
TEST(CurrentLocalDateTimeTest, EncodesTheClock) {
  // The fake's clock is left at its default, the moment spelled out in the expected fields below.
  TSistemaFinto sistema;
  const DateTimeValue adesso = CurrentLocalDateTime(&sistema);
  int anno = 0, mese = 0, giorno = 0, ora = 0, minuto = 0, secondo = 0, ms = 0;
  DecodeDate(adesso, &anno, &mese, &giorno);
  DecodeTime(adesso, &ora, &minuto, &secondo, &ms);
  EXPECT_EQ(std::vector<int>({anno, mese, giorno, ora, minuto, secondo, ms}),
            std::vector<int>({2007, 8, 31, 16, 55, 7, 45}));
}

TEST(CurrentLocalDateTimeTest, AClockOutsideTheCalendarFails) {
  // |leggibile| tells whether the fake lets the clock be read at all; when it doesn't, the error
  // must be the one for a bad date.
  struct Caso {
    TMomentoLocale momento;
    bool leggibile;
    const char* messaggio;
  };
  for (const Caso& c : std::vector<Caso>{
           {{10000, 1, 1, 0, 0, 0, 0}, true, "Invalid argument to date encode"},
           {{0, 12, 31, 23, 0, 0, 0}, true, "Invalid argument to date encode"},
           {{}, false, "Invalid argument to date encode"},
           {{2016, 12, 31, 23, 59, 60, 0},
            true,
            "Invalid argument to time encode"},
       }) {
    TSistemaFinto sistema;
    sistema.momento_locale = c.momento;
    sistema.momento_valido = c.leggibile;
    try {
      CurrentLocalDateTime(&sistema);
      // Reached only when nothing was thrown. An exception of another type passes the handler
      // below and fails the test by itself.
      ADD_FAILURE() << c.messaggio;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.NomeClasse(), "EConvertError");
      EXPECT_EQ(e.Messaggio(), c.messaggio);
    }
  }
}

// The formatter, by default on Friday 31 August 2007 at 16:55:07.045, with
// the English names and the pictures below.
class FormatTest : public ::testing::Test {
 protected:
  // The two designators differ from anything the patterns can copy out of a format, so a result
  // shows whether its text came from the settings or from the format.
  FormatTest() : s_(ImpostazioniDiProva()) {
    s_.TimeAMString = u"a.m.";
    s_.TimePMString = u"P.M.";
  }

  // |formato|, given in UTF-8, formatted; the result in UTF-8.
  std::string F(std::string_view formato,
                DateTimeValue v = Momento(2007, 8, 31, 16, 55, 7, 45)) {
    // The members are read at each call, so a change to them takes effect from the next call on.
    return ByteDaUtf16(
        FormatDateTimeText(Utf16DaByte(formato), v, s_, &era_, lingua_));
  }

  struct Caso {
    const char* formato;
    const char* risultato;
  };
  // The format is added to the failure message, since the rows of a table share one line of code.
  void Tabella(const std::vector<Caso>& casi, DateTimeValue v) {
    for (const Caso& c : casi)
      EXPECT_EQ(F(c.formato, v), c.risultato) << c.formato;
  }
  void Tabella(const std::vector<Caso>& casi) {
    Tabella(casi, Momento(2007, 8, 31, 16, 55, 7, 45));
  }

  TFormatSettings s_;
  TFonteLocaleFinta era_;
  TLocaleLanguage lingua_;
};

TEST_F(FormatTest, UsageExamplesAndYears) {
  // One Y still gives two digits, and runs longer than four don't widen the year.
  Tabella({{"yyyymmdd", "20070831"},
           {"ddhhnn", "311655"},
           {"ddd", "Fri"},
           {"y", "07"},
           {"yy", "07"},
           {"yyy", "2007"},
           {"yyyy", "2007"},
           {"yyyyy", "2007"}});
  EXPECT_EQ(F("yyyy", Momento(33, 1, 1)), "0033");
  EXPECT_EQ(F("yy", Momento(2000, 1, 1)), "00");
}

TEST_F(FormatTest, Numbers) {
  // The moment has one digit in each of these fields, so the padding shows; runs past the longest
  // defined one give the same text as that one.
  Tabella({{"d", "5"},
           {"dd", "05"},
           {"m", "8"},
           {"mm", "08"},
           {"h", "9"},
           {"hh", "09"},
           {"n", "5"},
           {"nn", "05"},
           {"nnn", "05"},
           {"s", "3"},
           {"ss", "03"},
           {"sss", "03"},
           {"z", "7"},
           {"zz", "07"},
           {"zzz", "007"},
           {"zzzz", "007"}},
          Momento(2007, 8, 5, 9, 5, 3, 7));
  // A minimum, not a width: longer numbers are written in full.
  EXPECT_EQ(F("z", Momento(2007, 8, 5, 9, 5, 3, 123)), "123");
  EXPECT_EQ(F("zz", Momento(2007, 8, 5, 9, 5, 3, 123)), "123");
}

TEST_F(FormatTest, NamesAndExpansions) {
  // A picture unlike the short date makes the step from five to six D's visible.
  s_.LongDateFormat = u"mmmm d, yyyy";
  Tabella({{"mmm", "Aug"},
           {"mmmm", "August"},
           {"mmmmm", "August"},
           {"dddd", "Friday"},
           {"ddddd", "31/08/2007"},
           {"dddddd", "August 31, 2007"},
           {"ddddddd", "August 31, 2007"},
           {"t", "16:55"},
           {"tt", "16:55:07"},
           {"ttt", "16:55:07"},
           {"hh:nn:ss.zzz", "16:55:07.045"}});
  // Sunday here, and Saturday and December on the next line, reach the first and last day names
  // and the last month name.
  EXPECT_EQ(F("ddd dddd mmm", Momento(2007, 8, 5)), "Sun Sunday Aug");
  EXPECT_EQ(F("ddd mmmm", Momento(2008, 12, 27)), "Sat December");
}

// The settings are asked for only by the tokens that depend on the locale,
// and at most once: a format of digits and literal text reads no locale.
TEST_F(FormatTest, SettingsAreReadOnlyWhenATokenNeedsThem) {
  const struct {
    const char* formato;
    bool letti;
  } casi[] = {
      {"yyyymmdd", false},
      {"d-m-yy hh.nn.ss.zzz", false},
      {"'dddd/:'", false},
      {"\"ampm\"x", false},
      {"hh am/pm a/p", false},
      {"ddd", true},
      {"dddd", true},
      {"mmm", true},
      {"mmmm", true},
      {"ddddd", true},
      {"dddddd", true},
      {"t", true},
      {"tt", true},
      {"c", true},
      {"", true},
      {"dd/mm", true},
      {"hh:nn", true},
      {"hh ampm", true},
      {"aaa", true},
      {"gg", false},
      {"e", false},
  };
  // Quoted tokens must not touch the settings, and the era tokens use the calendar and the
  // language instead. The format "c" needs two pictures and the separators within them, yet still
  // counts as one reading.
  for (const auto& caso : casi) {
    int letture = 0;
    // The return type has to be written out: a deduced one would be a copy, and the reference
    // handed on would outlive it.
    const TLeggiImpostazioni leggi = [&]() -> const TFormatSettings& {
      ++letture;
      return s_;
    };
    std::u16string risultato = FormatDateTimeText(
        Utf16DaByte(caso.formato), Momento(2007, 8, 31, 16, 55, 7, 45), leggi,
        &era_, lingua_);
    EXPECT_EQ(letture, caso.letti ? 1 : 0) << caso.formato;
    // Reading the settings late must give the same text as having them at hand.
    EXPECT_EQ(ByteDaUtf16(risultato), F(caso.formato)) << caso.formato;
  }
}

TEST_F(FormatTest, MinutesAfterAnHour) {
  // Punctuation, digits and quoted text between the hour and the M keep it as minutes. A bare
  // letter such as x, another token or an emoji makes it the month, and so does an earlier minute
  // run. A run of four after an hour is still minutes, not a month name.
  Tabella({{"hhmm", "1655"},
           {"hh mm", "16 55"},
           {"hh:mm", "16:55"},
           {"hh'x'mm", "16x55"},
           {"hhxmm", "16x08"},
           {"mmhh", "0816"},
           {"hhmmmm", "1655"},
           {"hh:mm:mm", "16:55:08"},
           {"hh\xF0\x9F\x98\x80mm",
            "16\xF0\x9F\x98\x80"
            "08"},
           {"hh1mm", "16155"},
           {"h-m", "16-55"},
           {"hhdmm", "163108"}});
}

TEST_F(FormatTest, TwelveHourClockLookAhead) {
  // Hides the fixture's type of the same name, because these rows also need their own time of day.
  struct Caso {
    const char* formato;
    int ora, minuto;
    const char* risultato;
  };
  // The designator is seen across plain and quoted text, but the look-ahead ends at an H, even a
  // quoted one, and at an unquoted A that opens no am/pm pattern: "hh aaa am/pm" stays at 16. The
  // apostrophe in "it's" toggles the quote state a third time, so the am/pm after it counts as
  // quoted.
  for (const Caso& c : std::vector<Caso>{
           {"hh am/pm", 16, 55, "04 pm"},
           {"hh", 0, 30, "00"},
           {"hh am/pm", 0, 30, "12 am"},
           {"hh am/pm", 12, 0, "12 pm"},
           {"hh am/pm", 11, 59, "11 am"},
           {"h a/p", 0, 30, "12 a"},
           {"hh-hh am/pm", 16, 55, "16-04 pm"},
           {"am/pm hh", 16, 55, "pm 04"},
           {"ampm hh", 16, 55, "P.M. 04"},  // the designator first, as
           {"a/p hh", 16, 55, "p 04"},      // some locales' time pictures
           {"hh \"at\" am/pm", 16, 55, "04 at pm"},
           {"hhampm", 16, 55, "04P.M."},
           {"hh aaa am/pm", 16, 55, "16 Fri pm"},
           {"hh 'h' am/pm", 16, 55, "16 h pm"},
           {"hh 'x' am/pm", 16, 55, "04 x pm"},
           {"hh 'am/pm'", 16, 55, "16 am/pm"},
           {"hh \"it's\" am/pm", 16, 55, "16 it's pm"},  // quotes toggle
           {"hh ax am/pm", 16, 55, "16 ax pm"},
       }) {
    EXPECT_EQ(F(c.formato, Momento(2007, 8, 31, c.ora, c.minuto)), c.risultato)
        << c.formato << " at " << c.ora << ":" << c.minuto;
  }
}

TEST_F(FormatTest, Patterns) {
  // Patterns match from the left. "a/pm" is A/P followed by a month, giving "p8"; "am/p" matches
  // none, so the a is literal and the m is the month. Five A's are the long day name and one
  // literal letter.
  Tabella({{"ampm", "P.M."},
           {"AMPM", "P.M."},
           {"a/p", "p"},
           {"AM/PM", "PM"},
           {"A/P", "P"},
           {"Am/pM", "pM"},
           {"aa", "aa"},
           {"aaa", "Fri"},
           {"aaaa", "Friday"},
           {"aaaaa", "Fridaya"},
           {"a/pm", "p8"},
           {"am/p", "a8/p"},
           {"a", "a"}});
  Tabella({{"ampm", "a.m."}, {"am/pm", "am"}, {"A/P", "A"}},
          Momento(2007, 8, 31, 9, 0));
}

TEST_F(FormatTest, QuotesSeparatorsAndTheTokenC) {
  // Two adjacent quotes close one text and open another, so "'it''s'" loses both. "cc" is one run
  // and writes the same as "c", while a change of case splits a run. The last two rows hold
  // letters that are no tokens and come out in the case they were typed.
  Tabella({{"'yyyy'", "yyyy"},
           {"\"yyyy\"", "yyyy"},
           {"\"it's\"", "it's"},
           {"'abc", "abc"},
           {"''", ""},
           {"'it''s'", "its"},
           {"c", "31/08/2007 16:55:07"},
           {"cc", "31/08/2007 16:55:07"},
           {"", "31/08/2007 16:55:07"},
           {"dd/mm", "31/08"},
           {"hh:nn", "16:55"},
           {"Dd", "3131"},
           {"dD", "3131"},
           {"hH", "1616"},
           {"_-19 xq\xC3\xA0", "_-19 xq\xC3\xA0"},
           {"bfijkloprquvwx", "bfijkloprquvwx"},
           {"BFIJKLOPQRUVWX", "BFIJKLOPQRUVWX"}});
  EXPECT_EQ(F("c", Momento(2007, 8, 31)), "31/08/2007");
  // A time of 0.5 seconds has zero hours, minutes and seconds, so the time part is left out.
  EXPECT_EQ(F("c", Momento(2007, 8, 31, 0, 0, 0, 500)), "31/08/2007");
  EXPECT_EQ(F("c", Momento(2007, 8, 31, 0, 30)), "31/08/2007 00:30:00");
  EXPECT_EQ(F("c", Momento(2007, 8, 31, 0, 0, 30)), "31/08/2007 00:00:30");
  s_.DateSeparator = u'.';
  // A NUL separator is left out altogether, not replaced by a blank.
  s_.TimeSeparator = u'\0';
  EXPECT_EQ(F("dd/mm hh:nn"), "31.08 1655");
  s_.DateSeparator = u'\0';
  EXPECT_EQ(F("dd/mm"), "3108");
}

TEST_F(FormatTest, AFormatEndsAtItsFirstNull) {
  using namespace std::string_view_literals;
  // Takes a view, and the literals below carry the sv suffix, because a plain string pointer would
  // already end at the first NUL.
  auto f = [&](std::u16string_view formato) {
    return FormatDateTimeText(formato, Momento(2007, 8, 31, 16, 55), s_,
                              nullptr, lingua_);
  };
  EXPECT_EQ(f(u"yy\0mm"sv), u"07");
  // Nothing is left before the NUL, so this counts as the empty format.
  EXPECT_EQ(f(u"\0mm"sv), u"31/08/2007 16:55:00");
  // The cut applies to pictures from the settings as well.
  s_.ShortTimeFormat = u"hh\0:mm"sv;
  EXPECT_EQ(f(u"t"), u"16");
}

TEST_F(FormatTest, CompositeTokensNestOnlyOnce) {
  // Five of the blanks in the results are literal ones from this picture; the sixth, absent at
  // midnight, is the one the inner c writes.
  s_.ShortDateFormat = u"dd c t ddddd tt yy";
  // The inner c writes only its blank, and only when the time is not
  // midnight; the other inner composites write nothing.
  EXPECT_EQ(F("ddddd"), "31      07");
  EXPECT_EQ(F("ddddd", Momento(2007, 8, 31)), "31     07");
  EXPECT_EQ(F("c", Momento(2007, 8, 31)), "31     07");
  s_.ShortDateFormat = u"";
  s_.LongTimeFormat = u"";
  // With both pictures empty, the c in the middle leaves only its blank.
  EXPECT_EQ(F("[ddddd|c|tt]"), "[| |]");
}

TEST_F(FormatTest, TheTwelveHourFlagStaysInItsExpansion) {
  s_.ShortTimeFormat = u"hh am/pm";
  // The nested picture turns to the 12-hour clock by itself, and the hour after it is still 16.
  EXPECT_EQ(F("t hh"), "04 pm 16");
  s_.ShortTimeFormat = u"hh";
  // The reverse case: the outer format is on the 12-hour clock, yet the nested hour is written as
  // 16 and the outer one after it as 04.
  EXPECT_EQ(F("am/pm t hh"), "pm 16 04");
}

TEST_F(FormatTest, SurrogatePairs) {
  using namespace std::string_view_literals;
  const std::u16string emoji = u"\U0001F600";
  // Works in UTF-16 directly, since the lone surrogate halves below have no valid UTF-8 form to
  // pass through F.
  auto f = [&](std::u16string_view formato) {
    return FormatDateTimeText(formato, Momento(2007, 8, 31, 16, 55), s_,
                              nullptr, lingua_);
  };
  EXPECT_EQ(f(emoji + u"yyyy"), emoji + u"2007");
  // Lone halves are characters of their own, written unchanged.
  EXPECT_EQ(f(u"\xDC80yy\xD800"),
            u"\xDC80"
            u"07\xD800");
  // Quoted text and the look-ahead step over pairs as wholes.
  EXPECT_EQ(f(u"'" + emoji + u"'hh" + emoji + u"am/pm"),
            emoji + u"04" + emoji + u"pm");
}

TEST_F(FormatTest, TheResultStopsAt256CodeUnits) {
  EXPECT_EQ(F(std::string(300, '_')), std::string(256, '_'));
  EXPECT_EQ(F(std::string(256, '_') + "yyyy"), std::string(256, '_'));
  // Entry 7 is August. The eight-letter name meets six free units, so its first six letters are
  // written.
  s_.LongMonthNames[7] = u"Augustus";
  EXPECT_EQ(F(std::string(250, '_') + "mmmm"),
            std::string(250, '_') + "August");
  // Once full, nothing more goes in, not even a shorter text.
  EXPECT_EQ(F(std::string(250, '_') + "mmmm-"),
            std::string(250, '_') + "August");
  // The cut can fall inside a surrogate pair.
  std::u16string r =
      FormatDateTimeText(std::u16string(255, u'_') + u"\U0001F600",
                         Momento(2007, 8, 31), s_, nullptr, lingua_);
  EXPECT_EQ(r, std::u16string(255, u'_') + u"\xD83D");
  // Composite expansions share the same area.
  s_.ShortDateFormat = std::u16string(200, u'x');
  // The picture fills 200 units and leaves 56 for the 100 dashes.
  EXPECT_EQ(F("ddddd" + std::string(100, '-')),
            std::string(200, 'x') + std::string(56, '-'));
}

TEST_F(FormatTest, EraTokens) {
  // Maps each picture to the text the fake answers with. The long year is deliberately "7", to
  // show that "eee" passes the answer on without padding it.
  era_.ere = {{u"gg", u"\u5e73\u6210"}, {u"yy", u"07"}, {u"yyyy", u"7"}};
  lingua_ = {0x11, 1};  // Japanese
  // A single g keeps the first character of the name, and a single e drops the zero of "07"; the
  // longer runs give the answers whole.
  Tabella({{"g", "\xE5\xB9\xB3"},
           {"gg", "\xE5\xB9\xB3\xE6\x88\x90"},
           {"ggg", "\xE5\xB9\xB3\xE6\x88\x90"},
           {"e", "7"},
           {"ee", "07"},
           {"eee", "7"},
           {"eeee", "7"}});
  // The fake keeps the date it was last asked about, which must be the one decoded from the value.
  EXPECT_EQ(era_.anno_era * 10000 + era_.mese_era * 100 + era_.giorno_era,
            20070831);
  // An era name that begins with a surrogate pair keeps the whole pair.
  era_.ere[u"gg"] = u"\U00020000x";
  EXPECT_EQ(F("g"), "\xF0\xA0\x80\x80");

  era_.ere[u"gg"] = u"\u4e2d\u83ef\u6c11\u570b";  // four characters
  lingua_ = {0x04, 1};                            // Traditional Chinese
  // Four characters are cut to the last two; the double g below keeps them all.
  EXPECT_EQ(F("g"), "\xE6\xB0\x91\xE5\x9C\x8B");
  EXPECT_EQ(F("gg"), "\xE4\xB8\xAD\xE8\x8F\xAF\xE6\xB0\x91\xE5\x9C\x8B");
  lingua_ = {0x04, 2};  // Simplified Chinese: the whole name
  EXPECT_EQ(F("g"), "\xE4\xB8\xAD\xE8\x8F\xAF\xE6\xB0\x91\xE5\x9C\x8B");
  // Back to the language that shortens, so that the length of the name alone decides.
  lingua_ = {0x04, 1};
  era_.ere[u"gg"] = u"\u6c11\u570b";  // two characters: the whole name
  EXPECT_EQ(F("g"), "\xE6\xB0\x91\xE5\x9C\x8B");
  lingua_ = {0x10, 1};  // Italian: the whole name
  era_.ere[u"gg"] = u"d.C.";
  EXPECT_EQ(F("g"), "d.C.");

  // A calendar without eras, or none at all: the tokens write nothing.
  era_.ere.clear();
  EXPECT_EQ(F("[g|gg|e|eee]"), "[|||]");
  EXPECT_EQ(ByteDaUtf16(FormatDateTimeText(u"[g|e]", 0, s_, nullptr, lingua_)),
            "[|]");
}

}  // namespace
}  // namespace tolbex
