// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "os/locale.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#endif

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "naming/data_ora.h"
#include "naming/impostazioni_locali.h"
#include "os/utf.h"
#include "prova/sistema_finto.h"

namespace tolbex {
namespace {

// The settings of a real locale, as the tool fills them for the date step.
class LocaleRealeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TFonteLocaleFinta vuota;
    InitLocaleSettings(&vuota);
  }
  static const TFormatSettings& Riempi(const std::string& nome) {
    std::unique_ptr<TFonteLocale> locale = ApriLocale(nome);
    InitLocaleSettings(locale.get());
    return ProcessFormatSettings;
  }
};

#ifdef _WIN32

// Windows and Wine differ in the pictures (dd/MM/yyyy or d/M/yyyy), so
// these check what the conversion must make of either.
TEST_F(LocaleRealeTest, ItalianGermanJapaneseEnglish) {
  const TFormatSettings& it = Riempi("it-IT");
  EXPECT_EQ(LocaleLanguage.PrimaryLanguage, 0x10);
  EXPECT_EQ(it.ShortDayNames[1], u"lun");
  EXPECT_EQ(it.LongMonthNames[0], u"gennaio");
  EXPECT_EQ(it.DateSeparator, u'/');
  EXPECT_TRUE(it.ShortDateFormat.ends_with(u'y'));
  EXPECT_EQ(it.ShortTimeFormat.find(u"AMPM"), std::u16string::npos);

  const TFormatSettings& de = Riempi("de-DE");
  EXPECT_EQ(LocaleLanguage.PrimaryLanguage, 7);
  EXPECT_EQ(de.ShortDayNames[1].substr(0, 2), u"Mo");
  EXPECT_EQ(de.LongMonthNames[2], u"M\u00e4rz");
  EXPECT_EQ(de.DateSeparator, u'.');
  // The locale's dots stand as "/", which writes the separator.
  EXPECT_EQ(de.ShortDateFormat.find(u'.'), std::u16string::npos);
  EXPECT_EQ(
      std::count(de.ShortDateFormat.begin(), de.ShortDateFormat.end(), u'/'),
      2);

  const TFormatSettings& ja = Riempi("ja-JP");
  EXPECT_EQ(LocaleLanguage.PrimaryLanguage, 0x11);
  EXPECT_EQ(ja.ShortDateFormat.substr(0, 5), u"yyyy/");
  EXPECT_EQ(ja.TimeAMString, u"\u5348\u524d");

  const TFormatSettings& en = Riempi("en-US");
  EXPECT_EQ(LocaleLanguage.PrimaryLanguage, 9);
  EXPECT_EQ(LocaleLanguage.SubLanguage, 1);
  EXPECT_EQ(en.ShortDateFormat, u"M/d/yyyy");
  EXPECT_EQ(en.ShortTimeFormat, u"h:mm AMPM");
  EXPECT_EQ(en.LongTimeFormat, u"h:mm:ss AMPM");
  EXPECT_EQ(en.TimePMString, u"PM");
}

TEST_F(LocaleRealeTest, ItalianDates) {
  DateTimeValue venerdi = 39325 + 0.75;  // 31 August 2007, 18:00
  std::unique_ptr<TFonteLocale> it = ApriLocale("it-IT");
  InitLocaleSettings(it.get());
  EXPECT_EQ(FormatDateTimeText(u"dddd d mmmm yyyy, ddd mmm, hh:nn:ss", venerdi,
                               ProcessFormatSettings, it.get(), LocaleLanguage),
            u"venerd\u00ec 31 agosto 2007, ven ago, 18:00:00");
  EXPECT_EQ(
      FormatDateTimeText(u"c", venerdi, ProcessFormatSettings, it.get(),
                         LocaleLanguage),
      FormatDateTimeText(ProcessFormatSettings.ShortDateFormat, venerdi,
                         ProcessFormatSettings, it.get(), LocaleLanguage) +
          u" 18:00:00");
}

#else

// The locales among |nomi| that are not installed here, or empty.
std::string Mancanti(std::initializer_list<const char*> nomi) {
  std::string mancanti;
  for (const char* nome : nomi) {
    locale_t locale = newlocale(LC_ALL_MASK, nome, nullptr);
    if (locale != nullptr) {
      freelocale(locale);
    } else {
      mancanti += (mancanti.empty() ? "" : ", ") + std::string(nome);
    }
  }
  return mancanti;
}

// Skips the test, saying so, where a locale it reads is not installed. The
// test command generates them (localedef).
#define RICHIEDE_LOCALE(...)                                                   \
  if (const std::string mancanti = Mancanti({__VA_ARGS__}); !mancanti.empty()) \
  GTEST_SKIP() << "locale not installed: " << mancanti

TEST_F(LocaleRealeTest, Italian) {
  RICHIEDE_LOCALE("it_IT.UTF-8");
  const TFormatSettings& s = Riempi("it_IT.UTF-8");
  EXPECT_EQ(LocaleLanguage.PrimaryLanguage, 0x10);
  EXPECT_EQ(LocaleLanguage.SubLanguage, 1);
  EXPECT_EQ(s.ShortDayNames[1], u"lun");
  EXPECT_EQ(s.LongDayNames[0], u"domenica");
  EXPECT_EQ(s.LongMonthNames[0], u"gennaio");
  EXPECT_EQ(s.DateSeparator, u'/');
  EXPECT_EQ(s.ShortDateFormat, u"dd/mm/yyyy");
  EXPECT_EQ(s.LongDateFormat, u"mmmm d, yyyy");  // POSIX has none
  EXPECT_EQ(s.TimeSeparator, u':');
  EXPECT_EQ(s.ShortTimeFormat, u"hh:mm");
  EXPECT_EQ(s.LongTimeFormat, u"hh:mm:ss");
  EXPECT_EQ(s.TimeAMString, u"");  // the locale has none
}

// Texts in a codeset other than UTF-8 come out the same.
TEST_F(LocaleRealeTest, ItalianInLatin1) {
  RICHIEDE_LOCALE("it_IT.ISO-8859-1");
  const TFormatSettings& s = Riempi("it_IT.ISO-8859-1");
  EXPECT_EQ(LocaleLanguage.PrimaryLanguage, 0x10);
  // The name in the locale's own bytes, as they are to reach a name.
  EXPECT_EQ(ByteDaUtf16(s.LongDayNames[1]), "luned\xec");
  EXPECT_EQ(s.ShortDateFormat, u"dd/mm/yyyy");
}

TEST_F(LocaleRealeTest, ItalianAndJapaneseDates) {
  RICHIEDE_LOCALE("it_IT.UTF-8", "ja_JP.UTF-8");
  DateTimeValue venerdi = 39325 + 0.75;  // 31 August 2007, 18:00
  std::unique_ptr<TFonteLocale> it = ApriLocale("it_IT.UTF-8");
  InitLocaleSettings(it.get());
  EXPECT_EQ(
      FormatDateTimeText(u"dddd d mmmm yyyy, ddd mmm, c ampm [gge]", venerdi,
                         ProcessFormatSettings, it.get(), LocaleLanguage),
      // no pm designator, no eras
      u"venerd\u00ec 31 agosto 2007, ven ago, 31/08/2007 18:00:00  []");

  std::unique_ptr<TFonteLocale> ja = ApriLocale("ja_JP.UTF-8");
  InitLocaleSettings(ja.get());
  EXPECT_EQ(FormatDateTimeText(u"g gg e ee eee ddd ampm c", venerdi,
                               ProcessFormatSettings, ja.get(), LocaleLanguage),
            u"\u5e73 \u5e73\u6210 19 19 19 \u91d1 \u5348\u5f8c "
            u"2007\u5e7408\u670831\u65e5 18:00:00");
}

TEST_F(LocaleRealeTest, GermanAndRussian) {
  RICHIEDE_LOCALE("de_DE.UTF-8", "ru_RU.UTF-8");
  const TFormatSettings& de = Riempi("de_DE.UTF-8");
  EXPECT_EQ(LocaleLanguage.PrimaryLanguage, 7);
  EXPECT_EQ(de.ShortDayNames[1], u"Mo");
  EXPECT_EQ(de.LongMonthNames[2], u"M\u00e4rz");
  EXPECT_EQ(de.DateSeparator, u'.');
  EXPECT_EQ(de.ShortDateFormat, u"dd/mm/yyyy");

  const TFormatSettings& ru = Riempi("ru_RU.UTF-8");
  EXPECT_EQ(LocaleLanguage.PrimaryLanguage, 0x19);
  EXPECT_EQ(ru.LongMonthNames[4], u"\u041c\u0430\u0439");  // not the genitive
  EXPECT_EQ(ru.DateSeparator, u'.');
}

TEST_F(LocaleRealeTest, Japanese) {
  RICHIEDE_LOCALE("ja_JP.UTF-8");
  const TFormatSettings& s = Riempi("ja_JP.UTF-8");
  EXPECT_EQ(LocaleLanguage.PrimaryLanguage, 0x11);
  // %Y年%m月%d日: the separator would be a letter, so it is "/".
  EXPECT_EQ(s.DateSeparator, u'/');
  EXPECT_EQ(s.ShortDateFormat, u"yyyy\u5e74mm\u6708dd\u65e5");
  EXPECT_EQ(s.TimeSeparator, u':');
  EXPECT_EQ(s.ShortTimeFormat, u"hh:mm");
  EXPECT_EQ(s.TimeAMString, u"\u5348\u524d");
  EXPECT_EQ(s.ShortDayNames[0], u"\u65e5");
}

TEST_F(LocaleRealeTest, UnitedStatesEnglish) {
  RICHIEDE_LOCALE("en_US.UTF-8");
  const TFormatSettings& s = Riempi("en_US.UTF-8");
  EXPECT_EQ(LocaleLanguage.PrimaryLanguage, 9);
  EXPECT_EQ(s.ShortDateFormat, u"mm/dd/yyyy");
  // Its time format is %r, read as %I:%M:%S %p.
  EXPECT_EQ(s.ShortTimeFormat, u"hh:mm AMPM");
  EXPECT_EQ(s.LongTimeFormat, u"hh:mm:ss AMPM");
  EXPECT_EQ(s.TimeAMString, u"AM");
}

TEST_F(LocaleRealeTest, CLocaleAndALocaleNotInstalled) {
  const TFormatSettings& c = Riempi("C");
  EXPECT_EQ(LocaleLanguage.PrimaryLanguage, 9);
  EXPECT_EQ(c.ShortDateFormat, u"mm/dd/yy");
  EXPECT_EQ(c.ShortTimeFormat, u"hh:mm");
  EXPECT_EQ(c.TimeAMString, u"AM");
  EXPECT_EQ(c.LongMonthNames[0], u"January");

  // Named but not there: its language counts, every item takes its default.
  const TFormatSettings& x = Riempi("fr_BE.UTF-8@tolbex");
  EXPECT_EQ(LocaleLanguage.PrimaryLanguage, 0x0C);
  EXPECT_EQ(x.ShortDateFormat, u"m/d/yy");
  EXPECT_EQ(x.ShortTimeFormat, u"h:mm AMPM");
  EXPECT_EQ(x.TimeAMString, u"am");
  EXPECT_EQ(x.ShortDayNames[1], u"Mon");
}

// C.UTF-8 is served by the C library's built-in C locale, which holds on
// the C library's word that their time data are the same: each item the
// tool reads, compared as the C library gives it from C.UTF-8's files.
TEST(LocaleTest, CUtf8HasTheTimeDataOfC) {
  locale_t c = newlocale(LC_TIME_MASK, "C", nullptr);
  locale_t c_utf8 = newlocale(LC_TIME_MASK, "C.UTF-8", nullptr);
  if (c_utf8 == nullptr) {
    freelocale(c);
    GTEST_SKIP() << "C.UTF-8 is not installed";
  }
  std::vector<nl_item> dati = {D_FMT, T_FMT, T_FMT_AMPM, AM_STR, PM_STR, ERA};
  for (int i = 0; i < 7; ++i) {
    dati.push_back(DAY_1 + i);
    dati.push_back(ABDAY_1 + i);
  }
  for (int i = 0; i < 12; ++i) {
    dati.push_back(ALTMON_1 + i);
    dati.push_back(_NL_ABALTMON_1 + i);
  }
  for (nl_item dato : dati) {
    EXPECT_STREQ(nl_langinfo_l(dato, c), nl_langinfo_l(dato, c_utf8)) << dato;
  }
  freelocale(c_utf8);
  freelocale(c);
}

TEST(LocaleTest, JapaneseEras) {
  RICHIEDE_LOCALE("ja_JP.UTF-8");
  std::unique_ptr<TFonteLocale> ja = ApriLocale("ja_JP.UTF-8");
  struct Caso {
    int anno, mese, giorno;
    std::u16string gg, yy, yyyy;
  };
  for (const Caso& c : std::vector<Caso>{
           {2007, 8, 31, u"\u5e73\u6210", u"19", u"19"},
           {2019, 4, 30, u"\u5e73\u6210", u"31", u"31"},
           {2019, 5, 1, u"\u4ee4\u548c", u"01", u"1"},
           {1873, 1, 1, u"\u660e\u6cbb", u"06", u"6"},
       }) {
    std::u16string testo;
    EXPECT_TRUE(ja->DataEra(c.anno, c.mese, c.giorno, u"gg", &testo));
    EXPECT_EQ(testo, c.gg) << c.anno;
    EXPECT_TRUE(ja->DataEra(c.anno, c.mese, c.giorno, u"yy", &testo));
    EXPECT_EQ(testo, c.yy) << c.anno;
    EXPECT_TRUE(ja->DataEra(c.anno, c.mese, c.giorno, u"yyyy", &testo));
    EXPECT_EQ(testo, c.yyyy) << c.anno;
  }
  // Locales without eras, and one that is not installed.
  for (const char* nome : {"it_IT.UTF-8", "C", "ja_XX.UTF-8"}) {
    std::u16string testo;
    EXPECT_FALSE(ApriLocale(nome)->DataEra(2007, 8, 31, u"gg", &testo)) << nome;
  }
}

TEST(LocaleTest, ChineseSubLanguages) {
  EXPECT_EQ(ApriLocale("zh_TW.UTF-8")->Identificatore(), 0x0404u);
  EXPECT_EQ(ApriLocale("zh_HK")->Identificatore(), 0x0404u);
  EXPECT_EQ(ApriLocale("zh_CN.UTF-8")->Identificatore(), 0x0804u);
  EXPECT_EQ(ApriLocale("POSIX")->Identificatore(), 0u);
  EXPECT_EQ(ApriLocale("xx_YY")->Identificatore(), 0u);
}

#endif

}  // namespace
}  // namespace tolbex
