// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "frontend/console.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "os/eccezioni.h"
#include "os/processo.h"
#include "os/sistema.h"
#include "os/testo.h"
#include "prova/sistema_finto.h"

namespace tolbex {
namespace {

#ifdef _WIN32
// Runs the console code against TSistemaFinto, a fake terminal that keeps each write to standard
// output as a separate block. A test first sets how the fake behaves (the kind of output, how many
// writes succeed, the error code), then writes lines, and last compares the blocks, the joined
// output or the error. The texts of reports and causes are compared directly, with no console.
constexpr std::string_view kAccentata = "\x85";  // à in code page 850
#else
// Off Windows the message is expected in UTF-8, although the console asks for code page 850.
constexpr std::string_view kAccentata = "\xC3\xA0";  // à in UTF-8
#endif

// Each test gets a fresh pair, with an empty buffer and an unopened output. The console keeps a
// pointer to the fake, so the fake is declared first and outlives it.
class ConsoleTest : public ::testing::Test {
 protected:
  TSistemaFinto sistema_;
  TConsole console_{&sistema_};
};

TEST_F(ConsoleTest, RedirectedOutputLeavesInBlocksOf128) {
  sistema_.tipo_uscita = TTipoUscita::kAltro;
  console_.ScriviRiga(TestoUtf8(std::string(100, 'a')));
  EXPECT_TRUE(sistema_.blocchi.empty());  // 102 bytes wait in the buffer
  // Of these 202 bytes, 26 complete the first block and 128 fill the second; the last 48 wait for
  // Svuota.
  console_.ScriviRiga(TestoUtf8(std::string(200, 'b')));
  ASSERT_EQ(sistema_.blocchi.size(), 2u);
  EXPECT_EQ(sistema_.blocchi[0].size(), 128u);
  EXPECT_EQ(sistema_.blocchi[1].size(), 128u);
  EXPECT_EQ(console_.Svuota(), 0);
  ASSERT_EQ(sistema_.blocchi.size(), 3u);
  EXPECT_EQ(sistema_.Uscita(),
            std::string(100, 'a') + "\r\n" + std::string(200, 'b') + "\r\n");
  // Three blocks went out, but the output was opened once.
  EXPECT_EQ(sistema_.aperture, 1);
}

TEST_F(ConsoleTest, CharacterDeviceEmptiesAtEveryLineEnd) {
  sistema_.tipo_uscita = TTipoUscita::kDispositivo;
  console_.ScriviRiga(TestoUtf8("uno"));
  // An empty text still makes a line, and so a block of its own.
  console_.ScriviRiga(TTesto());
  ASSERT_EQ(sistema_.blocchi.size(), 2u);
  EXPECT_EQ(sistema_.blocchi[0], "uno\r\n");
  EXPECT_EQ(sistema_.blocchi[1], "\r\n");
}

// A message goes out in one write with the empty line that follows it.
TEST_F(ConsoleTest, AMessageLeavesWithTheLineAfterIt) {
  // On a device an ordinary line would leave at once, so the empty list below shows that the
  // message itself held back the flush.
  sistema_.tipo_uscita = TTipoUscita::kDispositivo;
  ScriviMessaggio(&console_, TMessaggio::kRinominato, TestoUtf8("a_001"));
  EXPECT_TRUE(sistema_.blocchi.empty());
  console_.ScriviRiga(TTesto());
  ASSERT_EQ(sistema_.blocchi.size(), 1u);
  EXPECT_EQ(sistema_.blocchi[0],
            "Rinominato file origine in \"a_001\".\r\n\r\n");
}

TEST_F(ConsoleTest, ClosedOutputFailsTheFirstLineWith105) {
  sistema_.tipo_uscita = TTipoUscita::kNonAperta;
  try {
    console_.ScriviRiga(TestoUtf8("x"));
    FAIL() << "no EInOutError";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Messaggio(), "I/O error 105");
  }
  // Zero also shows that the raised error was cleared and is not returned a second time.
  EXPECT_EQ(console_.Svuota(), 0);  // nothing is left to write
  EXPECT_TRUE(sistema_.blocchi.empty());
}

TEST_F(ConsoleTest, FailedBlockDropsTheRestOfTheLine) {
  // The very first write fails, with the code set below.
  sistema_.scritture_riuscite = 0;
  sistema_.codice_errore = 32;
  // 300 bytes: the first block fails, the rest of the line is dropped.
  EXPECT_THROW(console_.ScriviRigaOem(TestoUtf8(std::string(300, 'x'))),
               EInOutError);
  // Neither the 172 bytes after the failed block nor its code may survive the throw.
  EXPECT_EQ(console_.Svuota(), 0);
}

TEST_F(ConsoleTest, FailureOfTheLastWriteOutIsOnlyReturned) {
  sistema_.scritture_riuscite = 0;
  sistema_.codice_errore = 32;
  // Needs a fake that is not a character device by default: the 7 bytes then stay in the buffer,
  // and the failure first shows in Svuota, as a return value.
  console_.ScriviRiga(TestoUtf8("breve"));  // fits the buffer: no failure yet
  EXPECT_EQ(console_.Svuota(), 32);
}

TEST_F(ConsoleTest, AccessDeniedHasItsOwnMessage) {
#ifdef _WIN32
  const int negato = 5;
#else
  const int negato = 13;                             // EACCES
#endif
  EXPECT_EQ(EInOutError(negato, 0).Messaggio(), "File access denied");
  // Any code without a message of its own shows as its number.
  EXPECT_EQ(EInOutError(28, 0).Messaggio(), "I/O error 28");
}

TEST_F(ConsoleTest, Messages) {
  const TTesto nome = TestoUtf8("dati/report_001.txt");
  const struct {
    TMessaggio messaggio;
    std::string attesa;
  } casi[] = {
      {TMessaggio::kNomeMancante, "Errore: Nome file non indicato."},
      {TMessaggio::kNonTrovato,
       "Errore: \"dati/report_001.txt\" non trovato o non accessibile."},
      {TMessaggio::kStessoNome,
       "Errore: Le opzioni indicate creano lo stesso "
       "file\"dati/report_001.txt\"."},
      {TMessaggio::kEsisteGia,
       "Errore: Il file da creare \"dati/report_001.txt\" esiste gi" +
           std::string(kAccentata) + "."},
      {TMessaggio::kCopiato,
       "Copiato file origine in \"dati/report_001.txt\"."},
      {TMessaggio::kErroreCopia,
       "Errore durante la copia in \"dati/report_001.txt\"."},
      {TMessaggio::kRinominato,
       "Rinominato file origine in \"dati/report_001.txt\"."},
      {TMessaggio::kErroreRinomina,
       "Errore durante la rinomina in \"dati/report_001.txt\"."},
  };
  for (const auto& caso : casi) {
    // A new fake and console for each case keep the output down to one message.
    TSistemaFinto sistema;
    TConsole console(&sistema);
    ScriviMessaggio(&console, caso.messaggio, nome);
    // The message is still in the buffer until this call.
    console.Svuota();
    // kNomeMancante is given a name like the others, and its expected text shows that the name is
    // ignored.
    EXPECT_EQ(sistema.Uscita(), caso.attesa + "\r\n") << caso.attesa;
  }
}

TEST(RapportoTest, Text) {
  EXPECT_EQ(TestoRapporto(EInOutError(105, 0), TestoUtf8("tolbex"), 0xABCD),
            TestoUtf8("Exception EInOutError in module tolbex at 0000ABCD.\r\n"
                      "I/O error 105.\r\n"));
  // A message that already ends with a full stop gets no second one, and the largest position
  // fills all eight digits.
  EXPECT_EQ(TestoRapporto(Exception("EX", "Fine.", 0), TestoUtf8("t.exe"),
                          0xFFFFFFFF),
            TestoUtf8("Exception EX in module t.exe at FFFFFFFF.\r\n"
                      "Fine.\r\n"));
  // An empty message gets no full stop, just its line end.
  EXPECT_EQ(TestoRapporto(Exception("EX", "", 0), TestoUtf8("t"), 1),
            TestoUtf8("Exception EX in module t at 00000001.\r\n\r\n"));
}

// Each step and each refusal has its words; a system's code has the
// system's, as it gives them.
TEST(CausaTest, Text) {
#ifdef _WIN32
  constexpr int kPieno = 112;  // ERROR_DISK_FULL
#else
  constexpr int kPieno = 28;                         // ENOSPC
#endif
  // The system's wording varies with platform and language, so the expected line is built from it
  // rather than written out.
  const TTesto sistema = TestoDelSistema(kPieno);
  ASSERT_FALSE(sistema.empty());
  // TestoCausa adds the full stop itself and the cause must stay on one line, so the system's text
  // may end with neither.
  EXPECT_NE(sistema.back(), TCarattere('.'));
  EXPECT_NE(sistema.back(), TCarattere('\n'));
  EXPECT_EQ(TestoCausa(TCausa{TFase::kCopiaDati, kPieno}),
            TestoUtf8("Errore copiando i dati: ") + sistema + TCarattere('.'));
  const struct {
    TFase fase;
    TRifiuto rifiuto;
    const char* testo;
  } casi[] = {
      {TFase::kAperturaOrigine, TRifiuto::kNonRegolare,
       "Errore aprendo il file di origine: l'origine non risulta un file "
       "regolare."},
      {TFase::kCreazioneCopia, TRifiuto::kCartellaBloccata,
       "Errore creando il nuovo file: la cartella non lascia togliere i nomi "
       "(solo aggiunte, o immutabile)."},
      {TFase::kRimozioneOrigine, TRifiuto::kOrigineCambiata,
       "Errore togliendo il file di origine: il file di origine risulta "
       "cambiato nel frattempo, e resta al suo posto."},
      {TFase::kNome, TRifiuto::kNomeOccupato,
       "Errore dando il nuovo nome: un altro file ha preso il nome nel "
       "frattempo."},
  };
  for (const auto& c : casi) {
    // The code is 0 in each case: with a refusal set, the sentence must come from the refusal
    // alone.
    EXPECT_EQ(TestoCausa(TCausa{c.fase, 0, c.rifiuto}), TestoUtf8(c.testo));
  }
}

}  // namespace
}  // namespace tolbex
