// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "naming/progressivo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "naming/suffissi.h"
#include "os/testo.h"
#include "prova/sistema_finto.h"

namespace tolbex {
namespace {

// The numbered names of |nome| from 1 to |fino_a|, as files of |sistema|.
void Numera(TSistemaFinto* sistema, const TTesto& nome, std::uint32_t fino_a) {
  for (std::uint32_t n = 1; n <= fino_a; ++n) {
    sistema->voci[InserisciSuffisso(nome, TestoEsadecimale(n, 3))] = {};
  }
}

TEST(ProgressivoTest, ProgressiveNumberAndItsProbes) {
  const struct {
    std::vector<std::uint32_t> presenti;
    const char* risultato;
    int sonde;
  } casi[] = {
      {{}, "report_001.txt", 1},
      {{2, 3}, "report_001.txt", 1},
      {{1, 2, 3, 4, 5}, "report_006.txt", 8},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "report_00B.txt", 3},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "report_00C.txt", 13},
      {{1, 3}, "report_004.txt", 10},
      {{1, 12}, "report_002.txt", 12},
      // 1 to 13 and 31: probes 1, 11, 21, then 20 down to 13; 31 is never
      // probed.
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 31}, "report_00E.txt", 11},
  };
  for (const auto& caso : casi) {
    TSistemaFinto sistema;
    sistema.AggiungiFile("report.txt");
    for (std::uint32_t n : caso.presenti) {
      sistema.voci[InserisciSuffisso(TestoUtf8("report.txt"),
                                     TestoEsadecimale(n, 3))] = {};
    }
    EXPECT_EQ(AggiungiProgressivo(&sistema, TestoUtf8("report.txt"), 3),
              TestoUtf8(caso.risultato))
        << caso.risultato;
    EXPECT_EQ(sistema.sonde, caso.sonde) << caso.risultato;
  }
}

TEST(ProgressivoTest, ProgressiveNumberPastFFF) {
  TSistemaFinto sistema;
  for (std::uint32_t n = 1; n <= 0xFFF; ++n) {
    sistema.voci[InserisciSuffisso(TestoUtf8("report.txt"),
                                   TestoEsadecimale(n, 3))] = {};
  }
  EXPECT_EQ(AggiungiProgressivo(&sistema, TestoUtf8("report.txt"), 3),
            TestoUtf8("report_1000.txt"));
  EXPECT_EQ(sistema.sonde, 417);
}

// Where probes are dear the search reads the folder once, after it has
// made 8 of them (the first 3 untimed); it must find exactly what probing
// each name finds.
TEST(ProgressivoTest, AListingFindsWhatProbesFind) {
  struct Caso {
    const char* nome;
    std::uint32_t fino_a;  // report_001 to this number exist
    std::vector<std::string> altri;
    std::vector<std::string> cartelle;
    std::vector<std::string> collegamenti;  // to files
  };
  std::vector<Caso> casi = {
      {"report.txt", 700, {}, {}, {}},
      {"report.txt", 700, {"report_2BD.txt"}, {}, {}},
      // Not numbered names of report.txt: read past, never counted.
      // Letters past F: read as digits, 2AT and 2BN would be 2BD and
      // 2C7, the numbers the search looks at.
      {"report.txt",
       700,
       {"report_02BD.txt", "report_2bd.txt", "report_2BD.TXT",
        "xreport_2BD.txt", "report_2BD", "report_-2BD.txt",
        "report_100000000.txt", "report_2AT.txt", "report_2BN.txt"},
       {},
       {}},
      // ":" follows "9": read as a digit, 2B: would be 2BA, the answer.
      {"report.txt", 697, {"report_2B:.txt", "report_2B@.txt"}, {}, {}},
      {"report.txt", 700, {}, {"report_2BD.txt"}, {}},
      {"report.txt", 700, {}, {}, {"report_2BD.txt", "report_2C7.txt"}},
      {"dati.2018/report", 1000, {"report_3E9", "altro/report_3E9"}, {}, {}},
      // At the root: the folder is "/", not the current one.
      {"/report.txt", 700, {"report_2BD.txt"}, {}, {}},
  };
  // ":" to "@" lie between "9" and "A"; read through the letters' rule
  // they would be 3 to 9: each stands where that reading would take the
  // answer, 2B3 to 2B9.
  for (char c = ':'; c <= '@'; ++c) {
    casi.push_back({"report.txt",
                    0x2B2u + static_cast<std::uint32_t>(c - ':'),
                    {std::string("report_2B") + c + ".txt"},
                    {},
                    {}});
  }
  for (const Caso& c : casi) {
    SCOPED_TRACE(std::string(c.nome) + " " + std::to_string(c.fino_a));
    std::vector<TTesto> risultati;
    std::vector<int> sonde;
    // Probed; listed; listed the largest number first, as a folder that
    // lists its newest names first does, so that the table the listing
    // fills meets its largest number before any other.
    for (int modo : {0, 1, 2}) {
      const bool elenca = modo != 0;
      TSistemaFinto sistema;
      sistema.elenca = true;
      sistema.elenco_inverso = modo == 2;
      sistema.costo_sonda = elenca ? 3'001 : 3'000;  // ns, the threshold
      const TTesto nome = TestoUtf8(c.nome);
      Numera(&sistema, nome, c.fino_a);
      std::string cartella = c.nome;
      cartella = cartella.substr(0, cartella.rfind('/') + 1);
      for (const std::string& a : c.altri) sistema.AggiungiFile(cartella + a);
      for (const std::string& a : c.cartelle) {
        sistema.AggiungiCartella(cartella + a);
      }
      for (const std::string& a : c.collegamenti) {
        sistema.voci[TestoUtf8(cartella + a)].collegamento = true;
      }
      risultati.push_back(AggiungiProgressivo(&sistema, nome, 3));
      sonde.push_back(sistema.sonde);
      EXPECT_EQ(sistema.elenchi, elenca ? 1 : 0);
    }
    EXPECT_EQ(risultati[1], risultati[0]);
    EXPECT_EQ(risultati[2], risultati[0]);
    // 8 probes, then only the links are probed (one at most twice: on
    // the way up and on the way down).
    EXPECT_LE(sonde[1], 8 + 2 * static_cast<int>(c.collegamenti.size()));
    EXPECT_GT(sonde[0], sonde[1]);
  }
}

// Past the price of ten listed entries, the search lists only where its
// probes cost about what a request that the file system answers itself
// costs: where they cost a fraction of it, a cache answered them, and a
// listing would not be.
TEST(ProgressivoTest, ProbesACacheAnswersAreNotTradedForAListing) {
  const struct {
    std::uint64_t sonda, volume;  // ns
    bool elenca;
  } casi[] = {
      {3'000, 1'000, false},     // cheap probes: no question asked
      {30'000, 220'000, false},  // a FUSE daemon's cache, a server behind it
      {30'000, 60'000, true},    // half of a request: the server answers
      {30'000, 60'001, false},   // less than half
      {220'000, 150'000, true},  // each probe a request to the server
      {500'000, 20'000, true},   // a server behind a quick daemon
      {30'000, 0, true},         // no answer: by the probes' time alone
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(std::to_string(caso.sonda) + " " +
                 std::to_string(caso.volume));
    TSistemaFinto sistema;
    sistema.elenca = true;
    sistema.costo_sonda = caso.sonda;
    sistema.costo_volume = caso.volume;
    const TTesto nome = TestoUtf8("report.txt");
    Numera(&sistema, nome, 700);
    EXPECT_EQ(AggiungiProgressivo(&sistema, nome, 3),
              TestoUtf8("report_2BD.txt"));
    EXPECT_EQ(sistema.elenchi, caso.elenca ? 1 : 0);
    EXPECT_EQ(sistema.domande_volume, caso.sonda <= 3'000 ? 0
                                      : caso.volume == 0  ? 1
                                                          : 2);
  }
}

// The probes the run before made too may come from a cache, and the next
// ones not: the search looks at their times again after each 8, and lists
// where they have grown four times dearer than the first ones (and the file
// system answers them), not where they have merely moved.
TEST(ProgressivoTest, ProbesThatTurnDearAreTradedForAListing) {
  const struct {
    int economiche;  // the probes at 2 us before dearer ones; -1: all
    std::uint64_t dopo, volume;  // ns: a dearer probe, a request
    int sonde;  // those made: after 8, 16 or 24 the listing answers
  } casi[] = {
      {11, 500'000, 20'000, 16}, {12, 500'000, 20'000, 16},
      {13, 500'000, 20'000, 24}, {-1, 0, 20'000, 102},
      {11, 7'999, 1'000, 102},   {11, 8'000, 1'000, 16},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(std::to_string(caso.economiche) + " " +
                 std::to_string(caso.dopo));
    TSistemaFinto sistema;
    sistema.elenca = true;
    sistema.costo_sonda = 2'000;
    sistema.costo_volume = caso.volume;
    sistema.alla_sonda = [&sistema, &caso](const TTesto&) {
      if (sistema.sonde == caso.economiche) sistema.costo_sonda = caso.dopo;
    };
    const TTesto nome = TestoUtf8("report.txt");
    Numera(&sistema, nome, 1000);
    EXPECT_EQ(AggiungiProgressivo(&sistema, nome, 3),
              TestoUtf8("report_3E9.txt"));
    EXPECT_EQ(sistema.sonde, caso.sonde);
    EXPECT_EQ(sistema.elenchi, caso.sonde < 102 ? 1 : 0);
  }
}

// In a folder whose size foretells many entries, the search reads the
// listing's first three parts and goes on only where the second or the
// third cost less an entry than a tenth of a probe, taken as 3/2 of what
// the reads after them cost; the first part, which on a share fetches the
// whole folder, is not counted, and of the other two the quicker counts.
TEST(ProgressivoTest, ALargeFolderIsListedWhereItsEntriesCostLess) {
  constexpr std::uint64_t kSecondo = 1'000'000'000;
  const struct {
    std::uint64_t sonda, volume, voce;  // ns
    std::vector<std::uint64_t> parti;   // ns more for each part
    bool elenca;
  } casi[] = {
      {2'000, 1'000, 150, {}, true},             // under the least price seen
      {3'000, 1'000, 449, {}, true},             // 3/2 of a tenth of the probe
      {3'000, 1'000, 450, {}, false},            // not less
      {3'000, 1'000, 800, {}, false},            // dear entries
      {200'000, 150'000, 10, {kSecondo}, true},  // a share
      {3'000, 1'000, 10, {0, kSecondo}, true},   // the third counts
      {3'000, 1'000, 10, {0, 0, kSecondo}, true},          // the second counts
      {3'000, 1'000, 10, {0, kSecondo, kSecondo}, false},  // both slow
      {30'000, 220'000, 10, {}, false},  // a cache answered: not listed
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(std::to_string(caso.sonda) + " " + std::to_string(caso.voce) +
                 " " + std::to_string(caso.parti.size()));
    TSistemaFinto sistema;
    sistema.elenca = true;
    sistema.dimensione_cartella = std::uint64_t{1} << 20;
    sistema.voci_per_parte = 100;
    sistema.costo_sonda = caso.sonda;
    sistema.costo_volume = caso.volume;
    sistema.costo_voce = caso.voce;
    sistema.costo_parti = caso.parti;
    const TTesto nome = TestoUtf8("report.txt");
    Numera(&sistema, nome, 700);
    EXPECT_EQ(AggiungiProgressivo(&sistema, nome, 3),
              TestoUtf8("report_2BD.txt"));
    if (caso.elenca) {
      EXPECT_EQ(sistema.sonde, 8);
      EXPECT_EQ(sistema.parti, 7);
    } else {
      EXPECT_GT(sistema.sonde, 70);
      // Stopped after its third part, or not begun.
      EXPECT_EQ(sistema.parti, caso.sonda < caso.volume / 2 ? 0 : 3);
    }
  }
}

// Where case is ignored a probe finds report_2bd.txt for report_2BD.txt;
// a listing must too, and there, past a name with other than ASCII
// characters, which file systems fold each by its own rules, the search
// probes. Where case is told apart, report_2bd.txt is another name.
TEST(ProgressivoTest, AFolderThatIgnoresCase) {
  const struct {
    bool ignora;
    const char* altro;  // beside report_2bd.txt
    const char* risultato;
    bool elencata;  // the listing answered
  } casi[] = {
      {true, "", "report_2BE.txt", true},
      {true, "REPORT_2BE.TXT", "report_2BF.txt", true},
      {true, "caff\xc3\xa8.txt", "report_2BE.txt", false},
      {false, "", "report_2BD.txt", true},
      {false, "caff\xc3\xa8.txt", "report_2BD.txt", true},
      {false, "report_2BD.txt", "report_2BE.txt", true},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(std::string(caso.altro) + (caso.ignora ? " ignored" : ""));
    TSistemaFinto sistema;
    sistema.elenca = true;
    sistema.costo_sonda = 1'000'000;
    sistema.ignora_maiuscole = caso.ignora;
    const TTesto nome = TestoUtf8("report.txt");
    Numera(&sistema, nome, 700);
    sistema.AggiungiFile("report_2bd.txt");
    if (*caso.altro != 0) sistema.AggiungiFile(caso.altro);
    EXPECT_EQ(AggiungiProgressivo(&sistema, nome, 3),
              TestoUtf8(caso.risultato));
    EXPECT_EQ(sistema.elenchi, 1);
    EXPECT_EQ(sistema.sonde == 8, caso.elencata) << sistema.sonde;
  }
}

TEST(ProgressivoTest, AFolderIsNoNumberedFile) {
  TSistemaFinto sistema;
  sistema.AggiungiCartella("report_001.txt");
  EXPECT_EQ(AggiungiProgressivo(&sistema, TestoUtf8("report.txt"), 3),
            TestoUtf8("report_001.txt"));
}

}  // namespace
}  // namespace tolbex
