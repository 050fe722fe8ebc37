// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "os/regole_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <string>
#include <vector>

#include "os/testo.h"

namespace tolbex {
namespace {

// Only the tags that stand for another name are links: a cloud placeholder
// or a deduplicated file moved as a link would leave its data behind.
TEST(RegoleWindowsTest, LinksAreTheTagsThatStandForAName) {
  const struct {
    std::uint32_t etichetta;
    bool collegamento;
  } casi[] = {
      {0xA000000C, true},   // IO_REPARSE_TAG_SYMLINK
      {0xA0000003, true},   // IO_REPARSE_TAG_MOUNT_POINT, a junction
      {0xA000001D, true},   // IO_REPARSE_TAG_LX_SYMLINK
      {0x9000001A, false},  // IO_REPARSE_TAG_CLOUD, OneDrive's placeholder
      {0x9000601A, false},  // IO_REPARSE_TAG_CLOUD_6
      {0x80000013, false},  // IO_REPARSE_TAG_DEDUP
      {0x80000017, false},  // IO_REPARSE_TAG_WOF
      {0x80000023, false},  // IO_REPARSE_TAG_AF_UNIX
      {0x8000001B, false},  // IO_REPARSE_TAG_APPEXECLINK
      {0, false},
  };
  for (const auto& caso : casi) {
    EXPECT_EQ(EUnCollegamento(caso.etichetta), caso.collegamento)
        << std::hex << caso.etichetta;
  }
}

TEST(RegoleWindowsTest, EventsThatEndARun) {
  const struct {
    std::uint32_t evento;
    bool termina;
  } casi[] = {
      {0, true},   // CTRL_C_EVENT
      {1, true},   // CTRL_BREAK_EVENT
      {2, true},   // CTRL_CLOSE_EVENT
      {5, false},  // CTRL_LOGOFF_EVENT: a service's run goes on
      {6, true},   // CTRL_SHUTDOWN_EVENT
      {3, false}, {7, false},
  };
  for (const auto& caso : casi) {
    EXPECT_EQ(EventoTermina(caso.evento), caso.termina) << caso.evento;
  }
}

// Sharing and lock violations are tried again, a bounded number of times;
// nothing else is.
TEST(RegoleWindowsTest, WhatIsTriedAgain) {
  for (const std::uint32_t errore : {32u, 33u}) {
    int attesa = 0;
    int tentativi = 0;
    for (int t = 1; AttesaPerRitentare(errore, t) >= 0; ++t) {
      EXPECT_GT(AttesaPerRitentare(errore, t), 0);
      attesa += AttesaPerRitentare(errore, t);
      ++tentativi;
      ASSERT_LT(tentativi, 100);
    }
    EXPECT_GE(tentativi, 3) << errore;
    EXPECT_LE(attesa, 500) << errore;
  }
  // Access denied, a name taken, a missing file, a full disk.
  for (const std::uint32_t errore : {5u, 80u, 183u, 2u, 3u, 112u, 0u}) {
    EXPECT_EQ(AttesaPerRitentare(errore, 1), -1) << errore;
  }
}

TEST(RegoleWindowsTest, LongPathPrefix) {
  const struct {
    const char* percorso;
    const char* esteso;
  } casi[] = {
      {"C:\\dati\\a", "\\\\?\\C:\\dati\\a"},
      {"C:\\", "\\\\?\\C:\\"},
      {"\\\\server\\share\\a", "\\\\?\\UNC\\server\\share\\a"},
      {"\\\\?\\C:\\dati", "\\\\?\\C:\\dati"},
      {"\\\\?\\UNC\\server\\share", "\\\\?\\UNC\\server\\share"},
      {"\\\\.\\NUL", "\\\\.\\NUL"},
  };
  for (const auto& caso : casi) {
    EXPECT_EQ(PercorsoEsteso(TestoUtf8(caso.percorso)), TestoUtf8(caso.esteso))
        << caso.percorso;
  }
}

// The full path's length decides whether the \\?\ form is needed: a
// short relative name under a long current folder goes past MAX_PATH too.
TEST(RegoleWindowsTest, TheFullPathDecidesTheLongForm) {
  const std::string lunga = "C:\\" + std::string(250, 'c');
  const struct {
    std::string scritto, completo, aperto;
  } casi[] = {
      {"a.txt", "C:\\dati\\a.txt", "a.txt"},
      {"a.txt", lunga + "\\a.txt", "\\\\?\\" + lunga + "\\a.txt"},
      {lunga.substr(3) + "\\a", lunga + "\\a", "\\\\?\\" + lunga + "\\a"},
      {"\\\\srv\\s\\" + std::string(250, 's'),
       "\\\\srv\\s\\" + std::string(250, 's'),
       "\\\\?\\UNC\\srv\\s\\" + std::string(250, 's')},
  };
  for (const auto& caso : casi) {
    EXPECT_EQ(PercorsoDaAprire(TestoUtf8(caso.scritto),
                               TestoUtf8(caso.completo), 248),
              TestoUtf8(caso.aperto))
        << caso.scritto;
  }
  // At the limit itself, the long form.
  const std::string al_limite = "C:\\" + std::string(245, 'x');
  EXPECT_EQ(PercorsoDaAprire(TestoUtf8("x"), TestoUtf8(al_limite), 248),
            TestoUtf8("\\\\?\\" + al_limite));
  EXPECT_EQ(
      PercorsoDaAprire(TestoUtf8("x"), TestoUtf8(al_limite.substr(1)), 248),
      TestoUtf8("x"));
}

// The statuses after which a rename by the newer class is tried again by
// the older one: those that say the class or its flags are unknown, the
// invalid device request of file systems of other makers among them; not
// the rename's own answers (access denied, a name taken, a sharing
// violation, a name not found) nor success.
TEST(RegoleWindowsTest, RenameClassesNotKnown) {
  for (const std::uint32_t stato :
       {0xC0000002u, 0xC0000003u, 0xC000000Du, 0xC0000010u, 0xC00000BBu}) {
    EXPECT_TRUE(ClasseIgnota(stato)) << std::hex << stato;
  }
  for (const std::uint32_t stato :
       {0u, 0xC0000022u, 0xC0000035u, 0xC0000043u, 0xC0000034u, 0xC0000121u}) {
    EXPECT_FALSE(ClasseIgnota(stato)) << std::hex << stato;
  }
}

// An encrypted source's data go only to a new file that is encrypted too.
TEST(RegoleWindowsTest, AnEncryptedSourceNeedsAnEncryptedCopy) {
  constexpr std::uint32_t kCifrato = 0x4000, kSolaLettura = 0x1,
                          kArchivio = 0x20, kNormale = 0x80;
  const struct {
    std::uint32_t origine, nuovo;
    bool mantenuta;
  } casi[] = {
      {kNormale, kNormale, true},
      {kArchivio, kArchivio | kCifrato, true},
      {kCifrato, kCifrato | kArchivio, true},
      {kCifrato, kArchivio, false},
      {kCifrato | kSolaLettura, kNormale, false},
      {kCifrato | kArchivio, 0, false},
  };
  for (const auto& caso : casi) {
    EXPECT_EQ(CifraturaMantenuta(caso.origine, caso.nuovo), caso.mantenuta)
        << std::hex << caso.origine << " " << caso.nuovo;
  }
}

// A sparse file's copy reads what its file system holds, up to the size it
// had: stretches past it (the file grew since) are cut or left out.
TEST(RegoleWindowsTest, TheStretchesOfASparseCopy) {
  const struct {
    std::vector<TTratto> allocati;
    std::uint64_t totale;
    std::vector<TTratto> tratti;
  } casi[] = {
      {{}, 1 << 20, {}},
      {{{0, 4096}, {1 << 16, 4096}}, 1 << 20, {{0, 4096}, {1 << 16, 4096}}},
      {{{0, 1 << 20}}, 1000, {{0, 1000}}},
      {{{0, 64}, {4096, 8192}, {1 << 20, 64}}, 8192, {{0, 64}, {4096, 4096}}},
      {{{0, 0}, {4096, 64}}, 4096, {}},
  };
  for (const auto& caso : casi) {
    EXPECT_EQ(TrattiDaCopiare(caso.allocati, caso.totale), caso.tratti)
        << caso.totale;
  }
}

// Devices' names, alone or with an extension, are names the tool makes no
// file under; a name that only starts like one is a file's.
TEST(RegoleWindowsTest, DevicesNames) {
  for (const char* nome :
       {"con", "CON", "nul.txt", "con.b_001.txt", "Aux.log", "prn.", "com1.txt",
        "LPT9", "com0", "con .b.txt", "lpt\u00b2.txt"}) {
    EXPECT_TRUE(NomeDiDispositivo(TestoUtf8(nome))) << nome;
  }
  for (const char* nome :
       {"nul_001.txt", "console.txt", "com10.txt", "com.txt", "lpt", "xcon",
        "co n.txt", ".con", "", "questo.txt", "com1x.txt"}) {
    EXPECT_FALSE(NomeDiDispositivo(TestoUtf8(nome))) << nome;
  }
}

// A colon past the drive's would name a stream: questo_12:30.txt is the
// stream 30.txt of a file questo_12.
TEST(RegoleWindowsTest, ColonsThatNameAStream) {
  const struct {
    const char* nome;
    bool flusso;
  } casi[] = {
      {"questo.txt", false},
      {"C:questo.txt", false},
      {"C:\\dati\\questo.txt", false},
      {"\\\\?\\C:\\dati\\questo.txt", false},
      {"\\\\server\\share\\questo.txt", false},
      {"questo_12:30.txt", true},
      {"C:\\dati\\questo_12:30.txt", true},
      {"C:questo:x", true},
      {"dati:x\\questo.txt", true},
      {"a.txt:Zone.Identifier", true},
      {"1:questo.txt", true},
      {"\\\\?\\C:\\a:b", true},
  };
  for (const auto& caso : casi) {
    EXPECT_EQ(NomeConFlusso(TestoUtf8(caso.nome)), caso.flusso) << caso.nome;
  }
}

}  // namespace
}  // namespace tolbex
