// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "frontend/avanzamento.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "prova/sistema_finto.h"

namespace tolbex {
namespace {

constexpr std::uint64_t kSecondo = 1'000'000'000;

TEST(RigaAvanzamentoTest, HowMuchOfHowMuchTheRateAndTheTimeLeft) {
  const struct {
    std::uint64_t fatti, totale, nanosecondi;
    const char* riga;
  } casi[] = {
      {450'000'000, 1'000'000'000, 15 * kSecondo,
       "Copia: 45% (450 MB di 1,0 GB), 30 MB/s, 18 s"},
      // Never 0 s before the end.
      {999'999'999, 1'000'000'000, 10 * kSecondo,
       "Copia: 99% (999 MB di 1,0 GB), 99 MB/s, 1 s"},
      {512, 1000, kSecondo, "Copia: 51% (512 B di 1,0 kB), 512 B/s, 1 s"},
      // One decimal below 10, cut rather than rounded up.
      {1'999'999, 9'999'999, kSecondo,
       "Copia: 19% (1,9 MB di 9,9 MB), 1,9 MB/s, 4 s"},
      {10'000, 999'999, kSecondo,
       "Copia: 1% (10 kB di 999 kB), 10 kB/s, 1 min 39 s"},
      {100'000'000, 200'000'000, 100 * kSecondo,
       "Copia: 50% (100 MB di 200 MB), 1,0 MB/s, 1 min 40 s"},
      {1'000'000'000'000, 5'000'000'000'000, 10'000 * kSecondo,
       "Copia: 20% (1,0 TB di 5,0 TB), 100 MB/s, 11 h 6 min"},
      // Nothing copied yet: no rate, no time left.
      {0, 1'000'000'000, 2 * kSecondo, "Copia: 0% (0 B di 1,0 GB)"},
      {0, 0, kSecondo, "Copia: 100% (0 B di 0 B)"},
      // A time left beyond counting stops at thirty million years.
      {1000, std::uint64_t{1} << 63, 1000 * kSecondo,
       "Copia: 0% (1,0 kB di 9,2 EB), 1 B/s, 277777777777 h 46 min"},
      {std::uint64_t{1} << 62, std::uint64_t{1} << 63, 1000 * kSecondo,
       "Copia: 50% (4,6 EB di 9,2 EB), 4,6 PB/s, 16 min 40 s"},
  };
  for (const auto& c : casi) {
    EXPECT_EQ(RigaAvanzamento(c.fatti, c.totale, c.nanosecondi), c.riga);
  }
  EXPECT_EQ(RigaAttesaDisco(1'500'000'000),
            "Copia: 100% (1,5 GB di 1,5 GB), scrittura sul disco");
}

class AvanzamentoConsoleTest : public ::testing::Test {
 protected:
  // A copy of 1 GB, |fatti| bytes of it there, |secondi| after it began.
  void A(double secondi, std::uint64_t fatti) {
    sistema_.nanosecondi = inizio_ + static_cast<std::uint64_t>(secondi * 1e9);
    avanzamento_.Avanza(fatti, 1'000'000'000);
  }

  TSistemaFinto sistema_;
  TAvanzamentoConsole avanzamento_{&sistema_, &sistema_};
  std::uint64_t inizio_ = 7 * kSecondo;
};

// A copy that ends within a second shows nothing, and asks nothing.
TEST_F(AvanzamentoConsoleTest, AShortCopyAsksNothing) {
  sistema_.larghezza_terminale = 80;
  A(0, 0);
  A(0.999, 999'000'000);
  avanzamento_.AttesaDisco();
  avanzamento_.Chiudi();
  EXPECT_EQ(sistema_.domande_terminale, 0);
  EXPECT_TRUE(sistema_.righe.empty());
}

// A line cut to the terminal's width keeps whole parts: at any width the
// percentage shows whole, or nothing does.
TEST(RigaAvanzamentoTest, CutWherePartsEnd) {
  const std::string riga = "Copia: 45% (480 MB di 1,0 GB), 31 MB/s, 18 s";
  const struct {
    int larghezza;
    const char* visibile;
  } casi[] = {
      {80, "Copia: 45% (480 MB di 1,0 GB), 31 MB/s, 18 s"},
      {45, "Copia: 45% (480 MB di 1,0 GB), 31 MB/s, 18 s"},
      {44, "Copia: 45% (480 MB di 1,0 GB), 31 MB/s"},
      {39, "Copia: 45% (480 MB di 1,0 GB), 31 MB/s"},
      {38, "Copia: 45% (480 MB di 1,0 GB)"},
      {30, "Copia: 45% (480 MB di 1,0 GB)"},
      {29, "Copia: 45%"},
      {11, "Copia: 45%"},
      {10, ""},
      {1, ""},
      {0, ""},
  };
  for (const auto& caso : casi) {
    EXPECT_EQ(RigaPerLarghezza(riga, caso.larghezza), caso.visibile)
        << caso.larghezza;
  }
  EXPECT_EQ(RigaPerLarghezza(RigaAttesaDisco(2'000'000'000), 40),
            "Copia: 100% (2,0 GB di 2,0 GB)");
}

// After a second, a line four times a second at most, cut to the width the
// terminal has at each line; then the wait for the disk; then cleared, and
// nothing after.
TEST_F(AvanzamentoConsoleTest, ALongCopyOnATerminal) {
  sistema_.larghezza_terminale = 80;
  A(0, 0);
  A(1, 100'000'000);
  A(1.2, 120'000'000);  // too soon
  sistema_.larghezza_terminale = 12;
  A(1.25, 125'000'000);
  sistema_.larghezza_terminale = 80;
  avanzamento_.AttesaDisco();
  avanzamento_.Chiudi();
  A(5, 1'000'000'000);
  avanzamento_.Chiudi();
  EXPECT_EQ(sistema_.righe,
            (std::vector<std::string>{
                "Copia: 10% (100 MB di 1,0 GB), 100 MB/s, 9 s", "Copia: 12%",
                "Copia: 100% (1,0 GB di 1,0 GB), scrittura sul disco", ""}));
  EXPECT_EQ(sistema_.domande_terminale, 3);
}

// Standard error no terminal, or a write to it that fails: nothing more is
// shown or asked, and nothing is cleared.
TEST_F(AvanzamentoConsoleTest, NoTerminalOrAFailedWrite) {
  for (bool terminale : {false, true}) {
    SCOPED_TRACE(terminale ? "a failed write" : "no terminal");
    TSistemaFinto sistema;
    sistema.larghezza_terminale = terminale ? 80 : 0;
    sistema.righe_riescono = false;
    TAvanzamentoConsole avanzamento(&sistema, &sistema);
    for (int i = 0; i <= 20; ++i) {
      sistema.nanosecondi = static_cast<std::uint64_t>(i) * kSecondo / 2;
      EXPECT_EQ(avanzamento.Ascolta(), i <= 2) << i;  // asked after a second
      avanzamento.Avanza(static_cast<std::uint64_t>(i), 20);
    }
    avanzamento.AttesaDisco();
    avanzamento.Chiudi();
    EXPECT_EQ(sistema.domande_terminale, 1);
    EXPECT_TRUE(sistema.righe.empty());
  }
}

}  // namespace
}  // namespace tolbex
