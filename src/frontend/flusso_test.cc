// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "frontend/flusso.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "frontend/console.h"
#include "naming/impostazioni_locali.h"
#include "naming/suffissi.h"
#include "os/eccezioni.h"
#include "os/locale.h"
#include "os/testo.h"
#include "prova/sistema_finto.h"

namespace tolbex {
namespace {

// Runs the main flow on |sistema| and returns all it wrote; what it left
// unsaid goes to |*da_dire| when given.
std::string Esegui(TSistemaFinto* sistema,
                   const std::vector<std::string>& argomenti,
                   TFonteLocale* locale = nullptr, TDaDire* da_dire = nullptr) {
  sistema->blocchi.clear();
  TConsole console(sistema);
  std::vector<TTesto> testi;
  for (const std::string& a : argomenti) testi.push_back(TestoUtf8(a));
  TDaDire detto = EseguiFlusso(sistema, locale, &console, testi);
  if (da_dire != nullptr) *da_dire = std::move(detto);
  console.Svuota();
  return sistema->Uscita();
}

// The usage text, as the console writes it; its bytes are checked end to
// end, against the built tool.
std::string Usage() {
  TSistemaFinto sistema;
  TConsole console(&sistema);
  ScriviUsage(&console);
  console.Svuota();
  return sistema.Uscita();
}

// The usage text, then the closing empty line, and nothing else is done.
TEST(FlussoTest, UsageWithFewerThanTwoArguments) {
  for (const auto& argomenti : std::vector<std::vector<std::string>>{
           {}, {"questo.txt"}, {"-n"}, {"-n questo.txt"}}) {
    TSistemaFinto sistema;
    sistema.AggiungiFile("questo.txt");
    EXPECT_EQ(Esegui(&sistema, argomenti), Usage() + "\r\n");
    EXPECT_FALSE(Continua);
    EXPECT_TRUE(sistema.operazioni.empty());
    EXPECT_EQ(sistema.sonde, 0);
  }
}

TEST(FlussoTest, OptionsWithoutAFileName) {
  TSistemaFinto sistema;
  EXPECT_EQ(Esegui(&sistema, {"-n", "-c"}),
            "Errore: Nome file non indicato.\r\n\r\n");
  EXPECT_FALSE(Continua);
  EXPECT_TRUE(Opzioni.empty());  // emptied after the closing line
  EXPECT_TRUE(NomeFile.empty());
}

// Any failure that the flow does not handle, the C++ library's too, ends
// the run with the error report and exit code 1, not with an abort.
TEST(FlussoTest, EveryFailureEndsWithTheReport) {
  struct Caso {
    std::function<void()> fallisci;
    const char* rapporto;
  };
  for (const Caso& c : std::vector<Caso>{
           {[] { throw std::bad_alloc(); },
            "EOutOfMemory at .\r\nOut of memory."},
           {[] { throw std::length_error("basic_string::_M_create"); },
            "Exception at .\r\nbasic_string::_M_create."},
           {[] { throw EIntOverflow(0); },
            "EIntOverflow at .\r\nInteger overflow."},
       }) {
    TSistemaFinto sistema;
    sistema.AggiungiFile("questo.txt");
    sistema.alla_sonda = [&](const TTesto&) { c.fallisci(); };
    TConsole console(&sistema);
    const int codice =
        EseguiProcesso(&sistema, nullptr, &console,
                       {TestoUtf8("-n"), TestoUtf8("questo.txt")});
    EXPECT_EQ(codice, 1) << c.rapporto;
    // The class and the message; the module and the position vary.
    std::string errore = sistema.errore;
    const std::size_t modulo = errore.find(" in module ");
    const std::size_t posizione = errore.find(" at ");
    ASSERT_NE(modulo, std::string::npos) << errore;
    ASSERT_NE(posizione, std::string::npos) << errore;
    errore.erase(modulo, posizione - modulo);
    errore.erase(errore.find(" at ") + 4, 8);
    EXPECT_EQ(errore, "Exception " + std::string(c.rapporto) + "\r\n\r\n");
  }
  TSistemaFinto sistema;
  TConsole console(&sistema);
  EXPECT_EQ(EseguiProcesso(&sistema, nullptr, &console,
                           {TestoUtf8("-n"), TestoUtf8("manca.txt")}),
            0);
  EXPECT_EQ(sistema.Uscita(),
            "Errore: \"manca.txt\" non trovato o non accessibile.\r\n\r\n");
}

// After the outcome, the terminal that standard error is, and only one, is
// told what the outcome left unsaid: why the run failed, the names and the
// options it passed over. Standard output is the same either way.
TEST(FlussoTest, ATerminalIsToldWhatTheOutcomeLeftUnsaid) {
  for (const int larghezza : {80, 0}) {
    TSistemaFinto sistema;
    sistema.AggiungiFile("questo.txt");
    sistema.larghezza_terminale = larghezza;
    sistema.prima_di_operare = [&sistema] {
      sistema.voci[NuovoNome] = {false, "altrui"};
    };
    TConsole console(&sistema);
    EXPECT_EQ(EseguiProcesso(&sistema, nullptr, &console,
                             {TestoUtf8("a.log"), TestoUtf8("-x"),
                              TestoUtf8("-dyyyy"), TestoUtf8("questo.txt")}),
              0);
    EXPECT_EQ(sistema.Uscita(),
              "Errore durante la rinomina in \"questo_2007.txt\".\r\n\r\n");
    EXPECT_EQ(sistema.errore,
              larghezza == 0
                  ? ""
                  : "Errore dando il nuovo nome: un altro file ha preso il "
                    "nome nel frattempo.\r\n"
                    "Conta solo l'ultimo nome; ignorato: \"a.log\".\r\n"
                    "Opzione sconosciuta, ignorata: -x.\r\n");
  }
}

TEST(FlussoTest, FailedWriteEndsTheRun) {
  TSistemaFinto sistema;
  sistema.tipo_uscita = TTipoUscita::kDispositivo;
  sistema.scritture_riuscite = 0;
  EXPECT_THROW(Esegui(&sistema, {"-n", "-c"}), EInOutError);
}

// A folder that holds questo.txt, and what each run leaves in it. The
// clock stands at Friday 31 August 2007, 16:55:07.045, and the settings
// hold Italian day names and an era.
class FlussoFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sistema_.AggiungiFile("questo.txt", "dati");
    locale_.dati[kDatoNomeGiornoBreve1 + 4] = u"ven";
    locale_.ere[u"gg"] = u"d.C.";
    InitLocaleSettings(&locale_);
  }
  void TearDown() override {
    TFonteLocaleFinta vuota;
    InitLocaleSettings(&vuota);
  }

  // Runs the flow; returns its output without the closing empty line,
  // which it checks.
  std::string Esegui(const std::vector<std::string>& argomenti) {
    std::string uscita =
        tolbex::Esegui(&sistema_, argomenti, &locale_, &da_dire_);
    EXPECT_GE(uscita.size(), 4u);
    EXPECT_EQ(uscita.substr(uscita.size() - 4), "\r\n\r\n");
    return uscita.substr(0, uscita.size() - 2);
  }

  bool Esiste(const char* nome) const {
    return sistema_.voci.contains(TestoUtf8(nome));
  }
  std::string Contenuto(const char* nome) {
    return sistema_.voci[TestoUtf8(nome)].contenuto;
  }

  TSistemaFinto sistema_;
  TFonteLocaleFinta locale_;
  TDaDire da_dire_;  // what the last run left unsaid
};

// The outcome line says the source is not there; why goes to the terminal.
TEST_F(FlussoFileTest, MissingSourceOrFolder) {
  EXPECT_EQ(Esegui({"-n", "manca.txt"}),
            "Errore: \"manca.txt\" non trovato o non accessibile.\r\n");
  EXPECT_EQ(da_dire_.causa.fase, TFase::kAperturaOrigine);
  EXPECT_EQ(da_dire_.causa.codice, 2);
  sistema_.AggiungiCartella("cartella");
  EXPECT_EQ(Esegui({"-n", "cartella"}),
            "Errore: \"cartella\" non trovato o non accessibile.\r\n");
  EXPECT_EQ(da_dire_.causa.fase, TFase::kAperturaOrigine);
  EXPECT_EQ(da_dire_.causa.rifiuto, TRifiuto::kNonRegolare);
  EXPECT_TRUE(sistema_.operazioni.empty());
}

TEST_F(FlussoFileTest, OptionsThatChangeNothing) {
  for (const char* opzione : {"-c", "-s", "-", "-x"}) {
    EXPECT_EQ(Esegui({opzione, "questo.txt"}),
              "Errore: Le opzioni indicate creano lo stesso "
              "file\"questo.txt\".\r\n")
        << opzione;
  }
  EXPECT_TRUE(sistema_.operazioni.empty());
}

TEST_F(FlussoFileTest, NumberedRename) {
  EXPECT_EQ(Esegui({"-n", "questo.txt"}),
            "Rinominato file origine in \"questo_001.txt\".\r\n");
  EXPECT_FALSE(Esiste("questo.txt"));
  EXPECT_EQ(Contenuto("questo_001.txt"), "dati");
}

TEST_F(FlussoFileTest, FileNamesAloneAreNumberedTheLastOne) {
  sistema_.AggiungiFile("altro.txt");
  EXPECT_EQ(Esegui({"questo.txt", "altro.txt"}),
            "Rinominato file origine in \"altro_001.txt\".\r\n");
  EXPECT_TRUE(Esiste("questo.txt"));
}

TEST_F(FlussoFileTest, NumberedCopyTakesTheNextFreeName) {
  sistema_.AggiungiFile("questo_001.txt", "vecchio");
  EXPECT_EQ(Esegui({"-n", "-c", "questo.txt"}),
            "Copiato file origine in \"questo_002.txt\".\r\n");
  EXPECT_EQ(Contenuto("questo.txt"), "dati");
  EXPECT_EQ(Contenuto("questo_001.txt"), "vecchio");
  EXPECT_EQ(Contenuto("questo_002.txt"), "dati");
}

TEST_F(FlussoFileTest, NamesKeepTheirFolders) {
  sistema_.AggiungiFile("dati.2018/report");
  EXPECT_EQ(Esegui({"-N", "dati.2018/report"}),
            "Rinominato file origine in \"dati.2018/report_001\".\r\n");
}

TEST_F(FlussoFileTest, DatePart) {
  struct Caso {
    std::vector<std::string> argomenti;
    const char* nuovo;
  };
  for (const Caso& c : std::vector<Caso>{
           {{"-d", "questo.txt"}, "questo_20070831.txt"},
           {{"-D", "-n", "questo.txt"}, "questo_20070831_001.txt"},
           {{"-dyyyymmdd", "questo.txt"}, "questo_20070831.txt"},
           {{"-dDDD", "questo.txt"}, "questo_ven.txt"},
           {{"-dHHMM", "questo.txt"}, "questo_1655.txt"},
           {{"-dhhAM/PM", "questo.txt"}, "questo_04pm.txt"},
           {{"-dhhnn", "-n", "questo.txt"}, "questo_1655_001.txt"},
           {{"-d'V'yy", "-dgg", "questo.txt"}, "questo_d.C..txt"},
           {{"-d'V'yy", "questo.tar.gz"}, "questo.tar_v07.gz"},
       }) {
    sistema_.voci.clear();
    sistema_.AggiungiFile(c.argomenti.back(), "dati");
    EXPECT_EQ(Esegui(c.argomenti), "Rinominato file origine in \"" +
                                       std::string(c.nuovo) + "\".\r\n");
    EXPECT_TRUE(Esiste(c.nuovo)) << c.nuovo;
  }
}

TEST_F(FlussoFileTest, ADatePartAlreadyThereIsKept) {
  sistema_.AggiungiFile("questo_20070831.txt", "vecchio");
  EXPECT_EQ(Esegui({"-d", "questo.txt"}),
            "Errore: Il file da creare \"questo_20070831.txt\" esiste gi" +
                std::string(TestoOem(TestoUtf8("\xc3\xa0"))) + ".\r\n");
  EXPECT_EQ(Contenuto("questo_20070831.txt"), "vecchio");
  EXPECT_EQ(Esegui({"-d", "-c", "-s", "questo.txt"}),
            "Copiato file origine in \"questo_20070831.txt\".\r\n");
  EXPECT_EQ(Contenuto("questo_20070831.txt"), "dati");
}

// A target that is the source under another name (a link, a hard link,
// another mount) is never replaced: with -s the name would not change.
TEST_F(FlussoFileTest, ATargetThatIsTheSourceItself) {
  sistema_.voci[TestoUtf8("questo.txt")].file = 1;
  sistema_.AggiungiFile("questo_20070831.txt", "dati");
  sistema_.voci[TestoUtf8("questo_20070831.txt")].file = 1;
  const std::string stesso =
      "Errore: Le opzioni indicate creano lo stesso file\"questo.txt\".\r\n";
  EXPECT_EQ(Esegui({"-d", "-s", "questo.txt"}), stesso);
  EXPECT_EQ(Esegui({"-d", "-s", "-c", "questo.txt"}), stesso);
  EXPECT_EQ(Esegui({"-d", "questo.txt"}),
            "Errore: Il file da creare \"questo_20070831.txt\" esiste gi" +
                std::string(TestoOem(TestoUtf8("\xc3\xa0"))) + ".\r\n");
  EXPECT_TRUE(sistema_.operazioni.empty());
}

TEST_F(FlussoFileTest, AClockOutsideTheCalendarEndsTheRun) {
  sistema_.momento_locale.anno = 10000;
  EXPECT_THROW(Esegui({"-d", "questo.txt"}), EConvertError);
  EXPECT_TRUE(sistema_.operazioni.empty());
  EXPECT_TRUE(sistema_.Uscita().empty());
}

#ifndef _WIN32
// Bytes of the format that are not UTF-8 reach the name unchanged.
TEST_F(FlussoFileTest, FormatBytesThatAreNotUtf8) {
  EXPECT_EQ(Esegui({"-dyy\xff\xe2\x82", "questo.txt"}),
            "Rinominato file origine in \"questo_07??.txt\".\r\n");
  EXPECT_TRUE(Esiste("questo_07\xff\xe2\x82.txt"));
}
#endif

// Another process makes a file of the target's name after the tool chose
// that name and before it checks it.
class FlussoTargetTest : public FlussoFileTest {
 protected:
  // |nome| appears, holding "altrui", just before its |volta|-th probe.
  void Appare(const char* nome, int volta) {
    sistema_.alla_sonda = [this, nome = TestoUtf8(nome), volta,
                           n = 0](const TTesto& sondato) mutable {
      if (sondato == nome && ++n == volta)
        sistema_.voci[nome] = {false, "altrui"};
    };
  }
};

// A dated target that appears just before its check stays without -s, and
// is replaced in one step with it; a replacement that fails keeps it.
TEST_F(FlussoTargetTest, ADatedTargetThatAppearsBeforeItsCheck) {
  const std::string gia = TestoOem(TestoUtf8("gi\xc3\xa0"));
  const struct {
    std::vector<std::string> argomenti;
    bool falliscono;
    std::string atteso;
    const char* operazione;  // or none
    const char* dopo;        // what the target then holds
  } casi[] = {
      {{"-d", "questo.txt"},
       false,
       "Errore: Il file da creare \"questo_20070831.txt\" esiste " + gia + ".",
       nullptr,
       "altrui"},
      {{"-d", "-s", "-c", "questo.txt"},
       false,
       "Copiato file origine in \"questo_20070831.txt\".",
       "sostituisci copia",
       "dati"},
      {{"-d", "-s", "questo.txt"},
       false,
       "Rinominato file origine in \"questo_20070831.txt\".",
       "sostituisci",
       "dati"},
      {{"-d", "-s", "questo.txt"},
       true,
       "Errore durante la rinomina in \"questo_20070831.txt\".",
       "sostituisci",
       "altrui"},
      {{"-d", "-s", "-c", "questo.txt"},
       true,
       "Errore durante la copia in \"questo_20070831.txt\".",
       "sostituisci copia",
       "altrui"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.atteso);
    sistema_.voci.clear();
    sistema_.operazioni.clear();
    sistema_.AggiungiFile("questo.txt", "dati");
    sistema_.operazioni_falliscono = c.falliscono;
    Appare("questo_20070831.txt", 1);
    EXPECT_EQ(Esegui(c.argomenti), c.atteso + "\r\n");
    EXPECT_EQ(sistema_.operazioni,
              c.operazione == nullptr ? std::vector<std::string>{}
                                      : std::vector<std::string>{c.operazione});
    EXPECT_EQ(Contenuto("questo_20070831.txt"), c.dopo);
    const bool spostato = !c.falliscono && c.operazione != nullptr &&
                          std::string(c.operazione) == "sostituisci";
    EXPECT_EQ(Esiste("questo.txt"), !spostato);
  }
}

// A copy that lasts shows its progress where standard error is a terminal,
// and clears it; elsewhere it shows nothing, asked once; a rename asks
// nothing. The output is the same.
TEST_F(FlussoFileTest, ProgressOfALongCopy) {
  sistema_.durata_copia = 3'000'000'000;
  const struct {
    std::vector<std::string> argomenti;
    int larghezza;
    std::vector<std::string> righe;
    int domande;
  } casi[] = {
      {{"-n", "-c", "questo.txt"},
       80,
       {"Copia: 50% (2 B di 4 B), 1 B/s, 2 s",
        "Copia: 100% (4 B di 4 B), 1 B/s, 0 s", ""},
       2},
      {{"-n", "-c", "questo.txt"}, 0, {}, 1},
      {{"-n", "questo.txt"}, 80, {}, 0},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.argomenti[1] + " " + std::to_string(c.larghezza));
    sistema_.voci.clear();
    sistema_.AggiungiFile("questo.txt", "dati");
    sistema_.righe.clear();
    sistema_.domande_terminale = 0;
    sistema_.larghezza_terminale = c.larghezza;
    EXPECT_EQ(Esegui(c.argomenti),
              std::string(c.argomenti.size() == 3 ? "Copiato" : "Rinominato") +
                  " file origine in \"questo_001.txt\".\r\n");
    EXPECT_EQ(sistema_.righe, c.righe);
    EXPECT_EQ(sistema_.domande_terminale, c.domande);
    EXPECT_EQ(sistema_.righe_nei_passi, 0);
  }
}

// A number is the tool's to choose: one that another process takes after
// the search is searched for again, and never replaced, -s or not.
TEST_F(FlussoTargetTest, ANumberTakenMeanwhileIsSearchedAgain) {
  for (const auto& argomenti : std::vector<std::vector<std::string>>{
           {"-n", "questo.txt"},
           {"-n", "-s", "questo.txt"},
           {"-n", "-c", "questo.txt"},
           {"-n", "-s", "-c", "questo.txt"},
       }) {
    SCOPED_TRACE(argomenti[1]);
    sistema_.voci.clear();
    sistema_.operazioni.clear();
    sistema_.AggiungiFile("questo.txt", "dati");
    // Taken after the search's probe found it free, before its use.
    bool preso = false;
    sistema_.prima_di_operare = [&] {
      if (!std::exchange(preso, true)) {
        sistema_.voci[TestoUtf8("questo_001.txt")] = {false, "altrui"};
      }
    };
    const bool copia = argomenti[argomenti.size() - 2] == "-c";
    EXPECT_EQ(Esegui(argomenti),
              std::string(copia ? "Copiato" : "Rinominato") +
                  " file origine in \"questo_002.txt\".\r\n");
    EXPECT_EQ(sistema_.operazioni.size(), 2u);
    EXPECT_EQ(Contenuto("questo_001.txt"), "altrui");
    EXPECT_EQ(Contenuto("questo_002.txt"), "dati");
  }
}

// The number a probe found free is used as it is: that name is looked up
// once.
TEST_F(FlussoFileTest, ANumberFoundFreeIsNotLookedUpAgain) {
  std::map<TTesto, int> sondati;
  sistema_.alla_sonda = [&sondati](const TTesto& nome) { ++sondati[nome]; };
  EXPECT_EQ(Esegui({"-n", "questo.txt"}),
            "Rinominato file origine in \"questo_001.txt\".\r\n");
  EXPECT_EQ(sondati[TestoUtf8("questo_001.txt")], 1);
}

// A numbered name is never replaced, -s or not: where the search and the
// existence check disagree (a listing that misses a name a probe finds),
// the search again goes on by probes, which find that name taken, and
// takes the next; the name is left as it was.
TEST_F(FlussoFileTest, ANumberedNameIsNeverReplaced) {
  sistema_.elenca = true;
  sistema_.costo_sonda = 1'000'000;  // dear: the search lists the folder
  for (const char* copia : {"-s", "-c"}) {
    SCOPED_TRACE(copia);
    sistema_.voci.clear();
    sistema_.operazioni.clear();
    sistema_.elenchi = 0;
    sistema_.AggiungiFile("questo.txt", "dati");
    const TTesto nome = TestoUtf8("questo.txt");
    for (std::uint32_t n = 1; n <= 700; ++n) {
      sistema_.voci[InserisciSuffisso(nome, TestoEsadecimale(n, 3))] = {};
    }
    sistema_.AggiungiFile("questo_2BD.txt", "altrui");
    sistema_.voci[TestoUtf8("questo_2BD.txt")].fuori_elenco = true;
    EXPECT_EQ(
        Esegui({"-n", "-s", copia, "questo.txt"}),
        std::string(copia == std::string("-c") ? "Copiato" : "Rinominato") +
            " file origine in \"questo_2BE.txt\".\r\n");
    EXPECT_EQ(sistema_.elenchi, 1);
    EXPECT_EQ(Contenuto("questo_2BD.txt"), "altrui");
    EXPECT_EQ(Contenuto("questo_2BE.txt"), "dati");
  }
}

// Another process takes each name the run tries and goes on ahead of it,
// as a writer of numbered names that does not stop: each search again goes
// on from the free probe the one before stopped at, by probes, and the
// folder is listed once; each answer is the rule's, the first number past
// the writer's.
TEST_F(FlussoFileTest, ANumberLostToAWriterIsSoughtOnFromThere) {
  sistema_.elenca = true;
  sistema_.costo_sonda = 1'000'000;  // dear: the search lists the folder
  const TTesto nome = TestoUtf8("questo.txt");
  std::uint32_t ultimo = 700;
  for (std::uint32_t n = 1; n <= ultimo; ++n) {
    sistema_.voci[InserisciSuffisso(nome, TestoEsadecimale(n, 3))] = {};
  }
  std::vector<TTesto> provati;
  sistema_.prima_di_operare = [&] {
    provati.push_back(NuovoNome);
    if (provati.size() > 5) return;
    // The name tried, and thirty more above it.
    for (int i = 0; i <= 30; ++i) {
      sistema_.voci[InserisciSuffisso(nome, TestoEsadecimale(++ultimo, 3))] = {
          false, "altrui"};
    }
  };
  EXPECT_EQ(Esegui({"-n", "-c", "questo.txt"}),
            "Copiato file origine in \"questo_358.txt\".\r\n");
  EXPECT_EQ(ultimo, 0x357u);
  ASSERT_EQ(provati.size(), 6u);
  for (std::uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(provati[i],
              InserisciSuffisso(nome, TestoEsadecimale(701 + 31 * i, 3)));
  }
  EXPECT_EQ(sistema_.elenchi, 1);
  // Each search after the first: a probe for each ten names the writer
  // added, and ten at most on the way down.
  EXPECT_LE(sistema_.sonde, 8 + 5 * (4 + 10));
  EXPECT_EQ(Contenuto("questo_358.txt"), "dati");
}

// A name taken while the operation runs: a dated one is a failure, a
// numbered one is searched for again; the copy's data are copied once.
TEST_F(FlussoFileTest, TargetMadeDuringTheOperationIsNeverReplaced) {
  struct Caso {
    std::vector<std::string> argomenti;
    const char* atteso;
    const char* altrui;
  };
  for (const Caso& c : std::vector<Caso>{
           {{"-d", "questo.txt"},
            "Errore durante la rinomina in \"questo_20070831.txt\".",
            "questo_20070831.txt"},
           {{"-d", "-c", "questo.txt"},
            "Errore durante la copia in \"questo_20070831.txt\".",
            "questo_20070831.txt"},
           {{"-n", "questo.txt"},
            "Rinominato file origine in \"questo_002.txt\".",
            "questo_001.txt"},
           {{"-n", "-c", "questo.txt"},
            "Copiato file origine in \"questo_002.txt\".",
            "questo_001.txt"},
       }) {
    SCOPED_TRACE(c.atteso);
    sistema_.voci.clear();
    sistema_.AggiungiFile("questo.txt", "dati");
    sistema_.operazioni.clear();
    bool preso = false;
    sistema_.prima_di_operare = [&] {
      if (!std::exchange(preso, true))
        sistema_.voci[NuovoNome] = {false, "altrui"};
    };
    EXPECT_EQ(Esegui(c.argomenti), c.atteso + std::string("\r\n"));
    EXPECT_EQ(Contenuto(c.altrui), "altrui");
    const bool numero = c.argomenti[0] == "-n";
    EXPECT_EQ(sistema_.operazioni.size(), numero ? 2u : 1u);
    // The failure is told to a terminal; a success tells nothing.
    EXPECT_EQ(da_dire_.causa.fase, numero ? TFase::kNessuna : TFase::kNome);
    EXPECT_EQ(da_dire_.causa.rifiuto,
              numero ? TRifiuto::kNessuno : TRifiuto::kNomeOccupato);
  }
}

// A process that takes every number the run tries makes it give up after
// 1,000 searches, with the message of a name that was taken.
TEST_F(FlussoFileTest, ANumberTakenEveryTimeEndsTheSearch) {
  sistema_.prima_di_operare = [this] {
    sistema_.voci[NuovoNome] = {false, "altrui"};
  };
  EXPECT_EQ(Esegui({"-n", "questo.txt"}),
            "Errore durante la rinomina in \"questo_3E9.txt\".\r\n");
  EXPECT_EQ(sistema_.operazioni.size(), 1001u);
  EXPECT_EQ(Contenuto("questo.txt"), "dati");
  EXPECT_EQ(da_dire_.causa.rifiuto, TRifiuto::kNomeOccupato);
}

// Another process removes the source, or puts a folder in its place, after
// the tool has checked it: nothing is lost, and the outcome is an error, but
// for a folder that the system renames: that rename did happen.
TEST_F(FlussoFileTest, SourceGoneOrAFolderAfterItsCheck) {
  struct Caso {
    std::vector<std::string> argomenti;
    const char* messaggio;
    const char* nuovo;
  };
  for (bool cartella : {false, true}) {
    for (const Caso& c : std::vector<Caso>{
             {{"-n", "questo.txt"}, "rinomina", "questo_001.txt"},
             {{"-d", "questo.txt"}, "rinomina", "questo_20070831.txt"},
             {{"-n", "-c", "questo.txt"}, "copia", "questo_001.txt"},
             {{"-s", "-c", "-d", "questo.txt"}, "copia", "questo_20070831.txt"},
         }) {
      SCOPED_TRACE(c.argomenti.front() + (cartella ? " folder" : " gone"));
      sistema_.voci.clear();
      sistema_.AggiungiFile("questo.txt", "dati");
      // Just after the source check, the first probe of another name.
      sistema_.alla_sonda = [&, fatto = false](const TTesto& nome) mutable {
        if (nome == TestoUtf8("questo.txt") || std::exchange(fatto, true)) {
          return;
        }
        sistema_.voci.erase(TestoUtf8("questo.txt"));
        if (cartella) sistema_.AggiungiCartella("questo.txt");
      };
      const bool rinominata = cartella && c.messaggio[0] == 'r';
      EXPECT_EQ(Esegui(c.argomenti),
                (rinominata ? std::string("Rinominato file origine")
                            : "Errore durante la " + std::string(c.messaggio)) +
                    " in \"" + c.nuovo + "\".\r\n");
      // A folder may be renamed, as the system would; it is still there.
      EXPECT_EQ(sistema_.voci.size(), cartella ? 1u : 0u);
      for (const auto& [nome, voce] : sistema_.voci) {
        EXPECT_TRUE(voce.cartella);
      }
    }
  }
}

// The search does not count a folder, so it finds that name again: the run
// gives up at once.
TEST_F(FlussoFileTest, FolderWithTheTargetsName) {
  sistema_.AggiungiCartella("questo_001.txt");
  EXPECT_EQ(Esegui({"-n", "questo.txt"}),
            "Errore durante la rinomina in \"questo_001.txt\".\r\n");
  EXPECT_EQ(sistema_.operazioni, std::vector<std::string>{"sposta"});
  EXPECT_TRUE(Esiste("questo.txt"));
}

}  // namespace
}  // namespace tolbex
