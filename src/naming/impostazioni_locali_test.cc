// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "naming/impostazioni_locali.h"

#include <gtest/gtest.h>

#include <string>

#include "os/locale.h"
#include "prova/sistema_finto.h"

namespace tolbex {
namespace {

// Checks how locale items become the process's settings and language, using a fake locale whose
// items and identifier the tests set directly. Riempi runs InitLocaleSettings on it and returns a
// reference to the global record, not a copy, so a later fill changes what an earlier reference
// shows. Because those globals outlive a test, TearDown fills them again from a second fake that
// no test touches. Items put in the first fake last until the test ends, unless a case overwrites
// or clears them.
class ImpostazioniTest : public ::testing::Test {
 protected:
  void TearDown() override { InitLocaleSettings(&vuota_); }

  // Fills the process's settings from |locale_|.
  const TFormatSettings& Riempi() {
    InitLocaleSettings(&locale_);
    return ProcessFormatSettings;
  }

  TFonteLocaleFinta locale_;
  TFonteLocaleFinta vuota_;
};

TEST_F(ImpostazioniTest, NothingReadableGivesTheDefaults) {
  const TFormatSettings& s = Riempi();
  EXPECT_EQ(LocaleLanguage.PrimaryLanguage, 9);
  EXPECT_EQ(LocaleLanguage.SubLanguage, 1);
  EXPECT_EQ(s.DateSeparator, u'/');
  EXPECT_EQ(s.TimeSeparator, u':');
  EXPECT_EQ(s.ShortDateFormat, u"m/d/yy");
  EXPECT_EQ(s.LongDateFormat, u"mmmm d, yyyy");
  EXPECT_EQ(s.TimeAMString, u"am");
  EXPECT_EQ(s.TimePMString, u"pm");
  EXPECT_EQ(s.ShortTimeFormat, u"h:mm AMPM");
  EXPECT_EQ(s.LongTimeFormat, u"h:mm:ss AMPM");
  const char16_t* mesi[] = {u"January", u"February", u"March",
                            u"April",   u"May",      u"June",
                            u"July",    u"August",   u"September",
                            u"October", u"November", u"December"};
  for (std::size_t m = 0; m < 12; ++m) {
    EXPECT_EQ(s.LongMonthNames[m], mesi[m]);
    // The short defaults are expected to be the first three letters of the long ones, as "Sep" is
    // of "September".
    EXPECT_EQ(s.ShortMonthNames[m], std::u16string(mesi[m]).substr(0, 3));
  }
  const char16_t* giorni[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                              u"Thursday", u"Friday", u"Saturday"};
  for (std::size_t d = 0; d < 7; ++d) {
    EXPECT_EQ(s.LongDayNames[d], giorni[d]);
    EXPECT_EQ(s.ShortDayNames[d], std::u16string(giorni[d]).substr(0, 3));
  }
}

TEST_F(ImpostazioniTest, NamesCountDaysFromSunday) {
  for (std::uint32_t i = 0; i < 7; ++i) {  // Monday first, as items go
    // Each text carries its item's offset plus one, so Monday reads "giorno1" and Sunday
    // "giorno7", and a wrong shift shows in the digit.
    locale_.dati[kDatoNomeGiorno1 + i] =
        u"giorno" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    locale_.dati[kDatoNomeGiornoBreve1 + i] =
        std::u16string(1, static_cast<char16_t>(u'1' + i));
  }
  locale_.dati[kDatoNomeMese1 + 4] = u"maggio";
  locale_.dati[kDatoNomeMese1 + 5] = u"";  // empty: English for this one
  locale_.dati[kDatoNomeMeseBreve1] = u"gen";
  const TFormatSettings& s = Riempi();
  EXPECT_EQ(s.LongDayNames[0], u"giorno7");  // Sunday
  EXPECT_EQ(s.LongDayNames[1], u"giorno1");  // Monday
  // Day 6 of the record reads offset (6 + 6) % 7 = 5, whose text is "6".
  EXPECT_EQ(s.ShortDayNames[6], u"6");       // Saturday
  EXPECT_EQ(s.LongMonthNames[4], u"maggio");
  // The fallback works name by name: May keeps its own text while the empty June and the unset
  // July turn English.
  EXPECT_EQ(s.LongMonthNames[5], u"June");
  EXPECT_EQ(s.LongMonthNames[6], u"July");
  EXPECT_EQ(s.ShortMonthNames[0], u"gen");
}

TEST_F(ImpostazioniTest, Separators) {
  const struct {
    const char16_t* separatore;  // nullptr: not readable
    const char16_t* immagine;
    char16_t atteso;
    const char16_t* atteso_immagine;
  } casi[] = {
      {u".", u"dd.MM.yyyy", u'.', u"dd/MM/yyyy"},
      {u". ", u"dd. MM. yyyy", u'/', u"dd. MM. yyyy"},  // two characters
      {u"", u"ddMMyyyy", 0, u"ddMMyyyy"},
      {u"-", u"'a-b' d-M", u'-', u"'a/b' d/M"},  // inside quotes too
      {nullptr, u"d/M/y", u'/', u"d/M/y"},
  };
  for (const auto& caso : casi) {
    // Without this, the nullptr case would still find the separator of the case before it.
    locale_.dati.clear();
    if (caso.separatore != nullptr) {
      locale_.dati[kDatoSeparatoreData] = caso.separatore;
      locale_.dati[kDatoSeparatoreOrario] = caso.separatore;
    }
    locale_.dati[kDatoDataBreve] = caso.immagine;
    const TFormatSettings& s = Riempi();
    EXPECT_EQ(s.DateSeparator, caso.atteso);
    // The time separator reads the same item text with its own default.
    EXPECT_EQ(s.TimeSeparator, caso.atteso == u'/' ? u':' : caso.atteso);
    // In the ". " case the separator falls back to "/", so the dots in the picture match nothing
    // and stay; in the empty case it is 0 and no replacement is made.
    EXPECT_EQ(s.ShortDateFormat, caso.atteso_immagine);
  }
}

TEST_F(ImpostazioniTest, DesignatorsAndTimePictures) {
  // Set once for all cases, as the loop does not clear the items. An empty designator must stay
  // empty and not become "am".
  locale_.dati[kDatoAm] = u"";
  locale_.dati[kDatoPm] = u"PM";
  const struct {
    const char16_t* zero;
    const char16_t* formato;
    const char16_t* posizione;
    const char16_t* breve;
    const char16_t* lunga;
  } casi[] = {
      {u"0", u"0", u"0", u"h:mm AMPM", u"h:mm:ss AMPM"},
      {u"0", u"0", u"1", u"AMPM h:mm", u"AMPM h:mm:ss"},
      {u"1", u"1", u"1", u"hh:mm", u"hh:mm:ss"},
      {u"x", u"1", u"0", u"h:mm", u"h:mm:ss"},  // no number: 0
  };
  for (const auto& caso : casi) {
    locale_.dati[kDatoZeroOra] = caso.zero;
    locale_.dati[kDatoFormatoOrario] = caso.formato;
    locale_.dati[kDatoPosizioneAmPm] = caso.posizione;
    const TFormatSettings& s = Riempi();
    EXPECT_EQ(s.TimeAMString, u"");
    EXPECT_EQ(s.TimePMString, u"PM");
    // The third case asks for the designator in front, but its time format of 1 drops it
    // altogether. The fourth has "x" for the leading zero, which reads as 0 and gives a single h.
    EXPECT_EQ(s.ShortTimeFormat, caso.breve);
    EXPECT_EQ(s.LongTimeFormat, caso.lunga);
  }
}

TEST_F(ImpostazioniTest, EraCalendarsAndEastAsianLanguages) {
  const struct {
    std::uint32_t identificatore;
    const char16_t* calendario;
    const char16_t* immagine;
    const char16_t* attesa;
  } casi[] = {
      {0x0411, u"3", u"gg y/M/d", u"ggg e/M/d"},
      {0x0411, u"4", u"yyyy yyy GG", u"eeee eee ggg"},
      {0x0412, u"5", u"YY\xD83D\xDE00y",
       u"ee\xD83D\xDE00"
       u"e"},
      {0x0411, u"1", u"gg yyyy/MM/dd", u" yyyy/MM/dd"},
      {0x0804, u"1", u"Ggyyyy", u"yyyy"},
      {0x0410, u"1", u"gg yyyy", u"gg yyyy"},
      {0x0410, u"3", u"gg yyyy", u"ggg eeee"},
      {0x0410, u"x", u"gg yyyy", u"gg yyyy"},  // no number: 1
  };
  for (const auto& caso : casi) {
    // Each case overwrites the identifier and all the items it depends on, so nothing needs
    // clearing.
    locale_.identificatore = caso.identificatore;
    locale_.dati[kDatoTipoCalendario] = caso.calendario;
    locale_.dati[kDatoDataBreve] = caso.immagine;
    locale_.dati[kDatoDataLunga] = caso.immagine;
    const TFormatSettings& s = Riempi();
    // The calendar is looked at before the language: 0x0410 with calendar 3 still gets "ggg eeee",
    // while with 1 its gg survives, as its language is none of the three that drop it. In the YY
    // case the surrogate pair must come through whole between the converted years.
    EXPECT_EQ(s.ShortDateFormat, caso.attesa);
    EXPECT_EQ(s.LongDateFormat, caso.attesa);
  }
}

TEST_F(ImpostazioniTest, LanguageIdentity) {
  const struct {
    std::uint32_t identificatore;
    int primaria;
    int sub;
  } casi[] = {
      {0, 9, 1},      {0x0410, 0x10, 1},     {0x0404, 4, 1},
      {0x0804, 4, 2}, {0x00050411, 0x11, 1},  // a sort order above the language
  };
  for (const auto& caso : casi) {
    locale_.identificatore = caso.identificatore;
    Riempi();
    // Identifier 0 expects plain numbers, so a change of the constants behind the defaults fails
    // here. 0x0404 and 0x0804 share primary 4 and differ in the bits above the tenth, 1 and 2.
    EXPECT_EQ(LocaleLanguage.PrimaryLanguage, caso.primaria);
    EXPECT_EQ(LocaleLanguage.SubLanguage, caso.sub);
  }
}

TEST_F(ImpostazioniTest, TextsLongerThan255TakeTheDefault) {
  locale_.dati[kDatoAm] = std::u16string(255, u'a');
  // One unit past the limit gives the whole default, not a text cut to 255.
  locale_.dati[kDatoPm] = std::u16string(256, u'p');
  const TFormatSettings& s = Riempi();
  EXPECT_EQ(s.TimeAMString, std::u16string(255, u'a'));
  EXPECT_EQ(s.TimePMString, u"pm");
}

}  // namespace
}  // namespace tolbex
