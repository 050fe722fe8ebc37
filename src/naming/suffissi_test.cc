// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "naming/suffissi.h"

#include <gtest/gtest.h>

#include <string>

#include "os/testo.h"
#include "prova/sistema_finto.h"

namespace tolbex {
namespace {

// Checks where an extension starts, where a suffix goes in a file name, and how numbers are
// written in base 16. The name cases are tables whose rows ControllaEstensioni puts through both
// EstraiEstensione and InserisciSuffisso, so that one name proves the two agree on the same full
// stop. A second table holds different rows for Windows and for other systems, since they differ
// on what separates a folder from a name. The other tests pin down results that the tables cannot
// show, and share no state with them.
struct TCasoEstensione {
  const char* nome;
  const char* estensione;
  const char* suffisso;  // InserisciSuffisso(nome, "001")
};

// The trace names the row in a failure message, as both checks run in a loop, and EXPECT lets the
// later rows run after a failure.
void ControllaEstensioni(const TCasoEstensione* casi, std::size_t quanti) {
  for (std::size_t i = 0; i < quanti; ++i) {
    const TCasoEstensione& caso = casi[i];
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(EstraiEstensione(TestoUtf8(caso.nome)),
              TestoUtf8(caso.estensione));
    EXPECT_EQ(InserisciSuffisso(TestoUtf8(caso.nome), TestoUtf8("001")),
              TestoUtf8(caso.suffisso));
  }
}

TEST(SuffissiTest, ExtensionAndSuffix) {
  // The last full stop after the last folder separator starts the extension, even as the first or
  // last character: ".profile" is all extension, so the suffix lands in front of it.
  const TCasoEstensione casi[] = {
      {"report.txt", ".txt", "report_001.txt"},
      {"archive.tar.gz", ".gz", "archive.tar_001.gz"},
      {"README", "", "README_001"},
      {"note.", ".", "note_001."},
      {".profile", ".profile", "_001.profile"},
      {"", "", "_001"},
      {"dati.2018/README", "", "dati.2018/README_001"},
      {"/tmp/a.b/c", "", "/tmp/a.b/c_001"},
      {"./x.y", ".y", "./x_001.y"},
      {"gi\xc3\xa0.\xc3\xa8", ".\xc3\xa8", "gi\xc3\xa0_001.\xc3\xa8"},
  };
  ControllaEstensioni(casi, std::size(casi));
#ifdef _WIN32
  // Backslash and colon end a folder and a drive letter.
  const TCasoEstensione windows[] = {
      {"C:\\dati.2018\\README", "", "C:\\dati.2018\\README_001"},
      {"C:README", "", "C:README_001"},
      {"C:a.b", ".b", "C:a_001.b"},
      {"C:\\dati\\report.txt", ".txt", "C:\\dati\\report_001.txt"},
  };
#else
  // Backslash and colon are ordinary characters of a Linux name.
  const TCasoEstensione windows[] = {
      {"C:\\dati.2018\\README", ".2018\\README", "C:\\dati_001.2018\\README"},
      {"C:README", "", "C:README_001"},
      {"a:b.c\\d", ".c\\d", "a:b_001.c\\d"},
  };
#endif
  ControllaEstensioni(windows, std::size(windows));
}

TEST(SuffissiTest, PartsAreInsertedUnchanged) {
  // A part with a full stop moves the extension that the next rule sees.
  TTesto a = InserisciSuffisso(TestoUtf8("a"), TestoUtf8("31.01"));
  EXPECT_EQ(a, TestoUtf8("a_31.01"));
  // The first call left ".01" as the extension, so the second part goes before it, not at the end.
  EXPECT_EQ(InserisciSuffisso(a, TestoUtf8("001")), TestoUtf8("a_31_001.01"));
  // An empty part still brings its underscore.
  EXPECT_EQ(InserisciSuffisso(TestoUtf8("report.txt"), TTesto()),
            TestoUtf8("report_.txt"));
  // The new extension replaces the old one with its full stop, and none is added.
  EXPECT_EQ(CambiaEstensione(TestoUtf8("a.b"), TestoUtf8("xyz")),
            TestoUtf8("axyz"));
  // A NUL is never a delimiter.
  TTesto nul = TestoUtf8("a.b") + TCarattere(0) + TestoUtf8("c");
  EXPECT_EQ(EstraiEstensione(nul), nul.substr(1));
}

TEST(SuffissiTest, HexadecimalText) {
  // |cifre| is a least width, not a limit: 4096 needs four digits and keeps them all, and 0 with
  // width 0 still gives one digit.
  const struct {
    std::uint32_t valore;
    int cifre;
    const char* testo;
  } casi[] = {
      {1, 3, "001"},
      {10, 3, "00A"},
      {15, 3, "00F"},
      {16, 3, "010"},
      {255, 3, "0FF"},
      {4095, 3, "FFF"},
      {4096, 3, "1000"},
      {0, 3, "000"},
      {0, 0, "0"},
      {0xFFFFFFFF, 3, "FFFFFFFF"},
      {0x80000000, 1, "80000000"},
      {7, 5, "00007"},
  };
  for (const auto& caso : casi) {
    EXPECT_EQ(TestoEsadecimale(caso.valore, caso.cifre), TestoUtf8(caso.testo))
        << caso.valore;
  }
}

}  // namespace
}  // namespace tolbex
