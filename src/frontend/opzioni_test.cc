// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "frontend/opzioni.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "frontend/console.h"
#include "os/testo.h"
#include "prova/sistema_finto.h"

namespace tolbex {
namespace {

std::vector<TTesto> Testi(const std::vector<std::string>& utf8) {
  std::vector<TTesto> testi;
  for (const std::string& s : utf8) testi.push_back(TestoUtf8(s));
  return testi;
}

TEST(DividiRigaComandoTest, QuotingRules) {
  const struct {
    std::string riga;
    std::vector<std::string> argomenti;
  } casi[] = {
      {"", {}},
      {"   ", {}},
      {"prog a b", {"prog", "a", "b"}},
      {"prog\ta\x01"
       "b\x1f"
       "c",
       {"prog", "a", "b", "c"}},
      {"prog  \"a b\"  c", {"prog", "a b", "c"}},
      {"prog a\"b c\"d", {"prog", "ab cd"}},
      {"prog a\"\"b", {"prog", "ab"}},
      {"prog \"-n questo.txt\"", {"prog", "-n questo.txt"}},
      {"prog \" \"", {"prog", " "}},
      {"prog \"\t\x01\"x", {"prog", "\t\x01x"}},
      // A pair of quotes where an argument begins vanishes.
      {"prog \"\" questo.txt", {"prog", "questo.txt"}},
      {"prog \"\" \"\" a", {"prog", "a"}},
      {"prog a \"\"b", {"prog", "a", "b"}},
      {"prog \"\"\"a\"", {"prog", "a"}},
      {"\"\"prog a", {"prog", "a"}},
      {"prog a \"\"", {"prog", "a"}},
      // An unclosed quote takes the rest of the line.
      {"prog \"abc", {"prog", "abc"}},
      {"prog \"a b -n", {"prog", "a b -n"}},
      {"prog \"", {"prog"}},
      // No escape: a backslash is an ordinary character.
      {"prog a\\\"b c\\", {"prog", "a\\b c\\"}},
      {"prog C:\\dati\\ x", {"prog", "C:\\dati\\", "x"}},
      // The text ends at its first NUL.
      {std::string("prog a\0b c", 10), {"prog", "a"}},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.riga);
    EXPECT_EQ(DividiRigaComando(TestoUtf8(caso.riga)), Testi(caso.argomenti));
  }
}

TEST(ScansionaTest, OptionsAndTheLastFileName) {
  TTesto nome_file;
  TOpzioni opzioni;
  Scansiona(Testi({"-n", "questo.txt", "-", "--n", "altro.txt", "-dYYYY", "/x",
                   "\u2013d"}),
            &nome_file, &opzioni);
  // Only U+002D opens an option: "/x" and an en dash are file names.
  EXPECT_EQ(nome_file, TestoUtf8("\xe2\x80\x93"
                                 "d"));
  EXPECT_EQ(opzioni, Testi({"n", "", "-n", "dYYYY"}));
}

// Names before the last, letters the tool does not know, and known letters
// that read no value with more after them (options do not join; -d reads
// on, its format).
TEST(ScansionaTest, NamesBeforeTheLastAndUnknownLetters) {
  const struct {
    std::vector<std::string> argomenti, nomi, opzioni, unite;
  } casi[] = {
      {{"-n", "a.log"}, {}, {}, {}},
      {{"a.log", "b.log", "c.log"}, {"a.log", "b.log"}, {}, {}},
      {{"-x", "-N", "-dYY", "-C", "-sx", "a.log"}, {}, {"x"}, {"sx"}},
      {{"-", "--n", "-?", "a", "-q", "b"}, {"a"}, {"", "-n", "?", "q"}, {}},
      {{"-c", "-s"}, {}, {}, {}},
      {{"-nc", "-Cs", "-d", "-dyyyy", "-n-s", "a"},
       {},
       {},
       {"nc", "Cs", "n-s"}},
  };
  for (const auto& c : casi) {
    TTesto nome_file;
    std::vector<TTesto> nomi;
    TOpzioni opzioni;
    Scansiona(Testi(c.argomenti), &nome_file, &opzioni, &nomi);
    EXPECT_EQ(nomi, Testi(c.nomi)) << c.argomenti.size();
    EXPECT_EQ(OpzioniIgnote(opzioni), Testi(c.opzioni)) << c.argomenti.size();
    EXPECT_EQ(OpzioniUnite(opzioni), Testi(c.unite)) << c.argomenti.size();
  }
}

// The usage text offers the options the tool knows, and no other: each in
// its synopsis, a value in brackets after the letter of one that reads it,
// and on a line of its own that says what it does.
TEST(OpzioniNoteTest, TheUsageTextOffersThem) {
  TSistemaFinto sistema;
  TConsole console(&sistema);
  ScriviUsage(&console);
  console.Svuota();
  const std::string usage = sistema.Uscita();
  const std::string sinossi = usage.substr(0, usage.find("<nome file"));
  std::string offerte;
  for (std::size_t i = sinossi.find("[-"); i != std::string::npos;
       i = sinossi.find("[-", i + 1)) {
    offerte += sinossi[i + 2];
  }
  std::string note;
  for (const TOpzioneNota& opzione : kOpzioniNote) {
    note += opzione.lettera;
    const std::string lettera = std::string("[-") + opzione.lettera;
    EXPECT_EQ(sinossi[sinossi.find(lettera) + 3] == '[', opzione.valore)
        << lettera;
    EXPECT_NE(usage.find(std::string("\r\n  -") + opzione.lettera + "   = "),
              std::string::npos)
        << lettera;
  }
  EXPECT_EQ(offerte, note);
}

TEST(TrovaOpzioneTest, Table) {
  const struct {
    std::vector<std::string> opzioni;
    const char* n;
    const char* d;
    const char* c;
    const char* s;
  } casi[] = {
      {{}, "n", "", "", ""},  // file names alone ask for a number
      {{"c"}, "", "", "c", ""},
      {{""}, "", "", "", ""},  // "-" alone switches the default off
      {{"-n"}, "", "", "", ""},
      {{"D"}, "", "d", "", ""},
      {{"dYYYYMM"}, "", "dyyyymm", "", ""},
      {{"nd"}, "nd", "", "", ""},
      {{"dyyyy", "dmm"}, "", "dmm", "", ""},  // the last match wins
      {{"N", "C", "S"}, "n", "", "c", "s"},
      {{"n", "x", "7"}, "n", "", "", ""},
  };
  for (const auto& caso : casi) {
    TOpzioni opzioni = Testi(caso.opzioni);
    SCOPED_TRACE(testing::PrintToString(caso.opzioni));
    EXPECT_EQ(TrovaOpzione(opzioni, 'n'), TestoUtf8(caso.n));
    EXPECT_EQ(TrovaOpzione(opzioni, 'd'), TestoUtf8(caso.d));
    EXPECT_EQ(TrovaOpzione(opzioni, 'c'), TestoUtf8(caso.c));
    EXPECT_EQ(TrovaOpzione(opzioni, 's'), TestoUtf8(caso.s));
  }
  // With an empty list the letter is lower-cased; with entries it is not.
  EXPECT_EQ(TrovaOpzione({}, 'N'), TestoUtf8("n"));
  EXPECT_EQ(TrovaOpzione(Testi({"n"}), 'N'), TTesto());
}

TEST(InMinuscoloTest, OnlyAsciiCapitals) {
  EXPECT_EQ(InMinuscolo(TestoUtf8("AZaz@[`{09")), TestoUtf8("azaz@[`{09"));
  // Accented capitals stay as they are.
  EXPECT_EQ(InMinuscolo(TestoUtf8("\xc3\x80\xc3\x89X")),
            TestoUtf8("\xc3\x80\xc3\x89x"));
}

}  // namespace
}  // namespace tolbex
