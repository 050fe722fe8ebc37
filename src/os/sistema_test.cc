// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The contract of TSistema on both platforms: the order of copies, moves
// and replacements over a fake system whose calls fail on demand, and the
// real system in a folder of its own. Each platform's own cases are in
// sistema_linux_test.cc and sistema_windows_test.cc.

#include "os/sistema.h"

#include <gtest/gtest.h>

#include "os/collocazione.h"
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "naming/progressivo.h"
#include "os/processo.h"
#include "os/terminale.h"
#include "os/testo.h"
#include "prova/file_prova.h"
#include "prova/sistema_finto.h"

namespace tolbex {
namespace {

namespace fs = std::filesystem;

TEST(SistemaTest, ProgramNameWithoutFolders) {
#ifdef _WIN32
  EXPECT_EQ(NomeProgramma(), L"tolbex_test.exe");
#else
  EXPECT_EQ(NomeProgramma(), "tolbex_test");
#endif
}

// A source rewritten in place, its size kept, must not pass for the file
// copied: where the change time says nothing (FAT on Windows) or moves in
// coarse steps, the write time still tells.
TEST(SistemaTest, APrintTellsEveryChange) {
  TImpronta prima;
  prima.volume = 7;
  prima.file[0] = 42;
  prima.dimensione = 1000;
  prima.cambiamento = 0;  // FAT: never set
  prima.scrittura = 133'000'000'000'000'000;
  TImpronta dopo = prima;
  EXPECT_EQ(prima, dopo);
  dopo.scrittura += 20'000'000;  // two seconds later, FAT's step
  EXPECT_NE(prima, dopo);
  dopo = prima;
  dopo.cambiamento = 1;
  EXPECT_NE(prima, dopo);
  dopo = prima;
  dopo.file[1] = 1;
  EXPECT_NE(prima, dopo);
}

// The progress line is never drawn within a step, where it would wait for
// the step itself (on Windows, for the lock the console's handler takes):
// a build with the code's assertions stops there.
TEST(SistemaTest, NoLineIsDrawnWithinAStep) {
#ifdef NDEBUG
  GTEST_SKIP() << "the code's assertions are off in this build";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        const std::unique_ptr<TSistema> reale = SistemaReale();
        const std::unique_ptr<TTerminale> terminale = TerminaleReale();
        TPasso passo(reale.get());
        terminale->MostraRiga("Copia: 1%");
      },
      "");
#endif
}

// --- the order of copies, moves and replacements

// What a copy tells; counts what it was told while a step was under way,
// where a line drawn would wait for the step itself.
class TRegistro final : public TAvanzamento {
 public:
  explicit TRegistro(const TSistemaFinto* sistema) : sistema_(sistema) {}
  void Avanza(std::uint64_t /*fatti*/, std::uint64_t /*totale*/) override {
    Nota();
  }
  void AttesaDisco() override {
    ++attese;
    Nota();
  }

  int attese = 0;     // waits for the disk
  int nei_passi = 0;  // calls within a step

 private:
  void Nota() { nei_passi += sistema_->passi > 0 ? 1 : 0; }

  const TSistemaFinto* sistema_;
};

// A fake with the file "a" and the folder "lontano", on another file
// system.
class CollocazioneTest : public ::testing::Test {
 protected:
  void SetUp() override { Prepara(); }

  void Prepara() {
    sistema_.voci.clear();
    sistema_.guasti.clear();
    sistema_.operazioni_falliscono = false;
    sistema_.prima_di_operare = nullptr;
    sistema_.dopo_la_riserva = nullptr;
    sistema_.operazioni.clear();
    sistema_.passo_di.clear();
    sistema_.nuovi_file = 0;
    sistema_.AggiungiFile("a", "nuovo");
    sistema_.AggiungiCartella("lontano");
    sistema_.altri_volumi = {Testo("lontano")};
  }

  static TTesto Testo(const char* ascii) { return TestoUtf8(ascii); }

  // The file systems the sequence meets, by what they cannot do in one
  // call, which it then does in several, as one step.
  struct TVolume {
    const char* nome;
    bool senza_esclusiva;  // give a name without replacing
    bool senza_scambio;    // swap two names, or keep one by a hard link
    bool senza_anonimi;    // make a file without a name
  };
  static constexpr TVolume kVolumi[] = {
      {"ext4", false, false, false},
      {"Windows: no swap", false, true, false},
      {"exFAT: no swap, no exclusive name, no unnamed files", true, true, true},
  };
  void Usa(const TVolume& volume) {
    sistema_.senza_esclusiva = volume.senza_esclusiva;
    sistema_.senza_scambio = volume.senza_scambio;
    sistema_.senza_anonimi = volume.senza_anonimi;
    sistema_.fuori_dai_passi.clear();
  }

  // The entries, "name=content", or "name/" for a folder.
  std::vector<std::string> Voci() const {
    std::vector<std::string> voci;
    for (const auto& [nome, voce] : sistema_.voci) {
      std::string riga(nome.begin(), nome.end());  // ASCII names only
      riga += voce.cartella ? "/" : "=" + voce.contenuto;
      voci.push_back(riga);
    }
    return voci;
  }

  // Another file takes the source's name, once the copy is made.
  void SostituisciOrigine() {
    if (sistema_.nuovi_file == 0) return;
    sistema_.voci.erase(Testo("a"));
    sistema_.AggiungiFile("a", "altro");
  }
  // Another program writes to the source, once the copy is made.
  void ScriviOrigine() {
    if (sistema_.nuovi_file == 0) return;
    sistema_.voci[Testo("a")].contenuto = "nuovo e altro";
  }

  TSistemaFinto sistema_;
};

// A move to another file system removes the source last, once the new file
// and its name are on stable storage and the source's name still holds the
// file copied, unchanged since; when any of that fails, the new file goes
// and the source stays. The progress is never told within a step.
TEST_F(CollocazioneTest, AMoveAcrossFileSystemsRemovesTheSourceLastOrNothing) {
  const struct {
    const char* nome;
    std::set<std::string> guasti;
    std::function<void()> intanto;  // just before the name is given
    TEsito esito;
    const char* a;  // the source afterwards
  } casi[] = {
      {"all well", {}, nullptr, TEsito::kFatto, nullptr},
      {"data not on disk", {"durevole"}, nullptr, TEsito::kFallito, "nuovo"},
      {"name not on disk",
       {"nome durevole"},
       nullptr,
       TEsito::kFallito,
       "nuovo"},
      {"the source cannot go", {"rimuovi"}, nullptr, TEsito::kFallito, "nuovo"},
      {"the source replaced",
       {},
       [this] { SostituisciOrigine(); },
       TEsito::kFallito,
       "altro"},
      {"the source written to",
       {},
       [this] { ScriviOrigine(); },
       TEsito::kFallito,
       "nuovo e altro"},
  };
  for (const TVolume& volume : kVolumi) {
    for (const auto& caso : casi) {
      SCOPED_TRACE(std::string(volume.nome) + ", " + caso.nome);
      Prepara();
      Usa(volume);
      sistema_.guasti = caso.guasti;
      sistema_.prima_di_operare = caso.intanto;
      TRegistro registro(&sistema_);
      auto file = PreparaSpostamento(&sistema_, Testo("a"), Testo("lontano/b"),
                                     &registro);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->Colloca(Testo("lontano/b")), caso.esito);
      file.reset();
      const std::vector<std::string> fatto = {"lontano/", "lontano/b=nuovo"};
      const std::vector<std::string> come_era = {
          "a=" + std::string(caso.a != nullptr ? caso.a : ""), "lontano/"};
      EXPECT_EQ(Voci(), caso.esito == TEsito::kFatto ? fatto : come_era);
      if (caso.esito == TEsito::kFatto) {
        // Named and the source removed in one step: no signal between.
        const int nominato = sistema_.passo_di.contains("copia")
                                 ? sistema_.passo_di["copia"]
                                 : sistema_.passo_di["sostituisci copia"];
        EXPECT_NE(nominato, 0);
        EXPECT_EQ(sistema_.passo_di["rimuovi"], nominato);
      }
      EXPECT_EQ(registro.attese, 1);
      EXPECT_EQ(registro.nei_passi, 0);
      EXPECT_EQ(sistema_.passi, 0);
      EXPECT_EQ(sistema_.fuori_dai_passi, std::vector<std::string>());
    }
  }
}

// A name taken on the other file system leaves the copy ready for another:
// the data are copied once.
TEST_F(CollocazioneTest, ATakenNameAcrossFileSystemsKeepsTheCopy) {
  sistema_.AggiungiFile("lontano/b", "altrui");
  auto file =
      PreparaSpostamento(&sistema_, Testo("a"), Testo("lontano/b"), nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Colloca(Testo("lontano/b")), TEsito::kOccupato);
  EXPECT_EQ(file->Colloca(Testo("lontano/c")), TEsito::kFatto);
  EXPECT_EQ(sistema_.nuovi_file, 1);
  EXPECT_EQ(Voci(), (std::vector<std::string>{"lontano/", "lontano/b=altrui",
                                              "lontano/c=nuovo"}));
}

// A replacing move to another file system keeps the old target aside until
// the source is gone, and puts it back when anything fails; a target gone
// meanwhile leaves its name free, which the new file takes.
TEST_F(CollocazioneTest, AReplacementAcrossFileSystemsPutsTheOldTargetBack) {
  const struct {
    const char* nome;
    std::set<std::string> guasti;
    std::function<void()> intanto;  // before the new file takes the name
    bool sostituito;
    const char* a;  // the source afterwards, when not replaced
  } casi[] = {
      {"all well", {}, nullptr, true, nullptr},
      {"data not on disk", {"durevole"}, nullptr, false, "nuovo"},
      {"the old target cannot be set aside",
       {"scambia"},
       nullptr,
       false,
       "nuovo"},
      {"name not on disk", {"nome durevole"}, nullptr, false, "nuovo"},
      {"the source cannot go", {"rimuovi"}, nullptr, false, "nuovo"},
      {"the source replaced",
       {},
       [this] { SostituisciOrigine(); },
       false,
       "altro"},
      {"the source written to",
       {},
       [this] { ScriviOrigine(); },
       false,
       "nuovo e altro"},
      {"the target gone",
       {},
       [this] { sistema_.voci.erase(Testo("lontano/b")); },
       true,
       nullptr},
  };
  for (const TVolume& volume : kVolumi) {
    for (const auto& caso : casi) {
      SCOPED_TRACE(std::string(volume.nome) + ", " + caso.nome);
      Prepara();
      Usa(volume);
      sistema_.AggiungiFile("lontano/b", "vecchio");
      sistema_.guasti = caso.guasti;
      // Without a swap, the old target is set aside by another call.
      if (volume.senza_scambio && sistema_.guasti.erase("scambia") > 0) {
        sistema_.guasti.insert("da parte");
      }
      sistema_.prima_di_operare = caso.intanto;
      TRegistro registro(&sistema_);
      auto file = PreparaSpostamento(&sistema_, Testo("a"), Testo("lontano/b"),
                                     &registro);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->Sostituisci(Testo("lontano/b")), caso.sostituito);
      file.reset();
      // Nothing left aside.
      const std::vector<std::string> fatto = {"lontano/", "lontano/b=nuovo"};
      const std::vector<std::string> come_era = {
          "a=" + std::string(caso.a != nullptr ? caso.a : ""), "lontano/",
          "lontano/b=vecchio"};
      EXPECT_EQ(Voci(), caso.sostituito ? fatto : come_era);
      EXPECT_EQ(registro.nei_passi, 0);
      EXPECT_EQ(sistema_.passi, 0);
      EXPECT_EQ(sistema_.fuori_dai_passi, std::vector<std::string>());
    }
  }
}

// An old target that will not go back after a failure, or will not go
// after a replacement, is tried twice, then named by Rimasto: its data
// stay whole under its hidden name, and the run can tell the user where.
TEST_F(CollocazioneTest, AnOldTargetThatStaysAsideIsNamed) {
  const struct {
    const char* nome;
    std::set<std::string> guasti;
    bool sostituito;
    bool rimasto;
  } casi[] = {
      {"put back at the second try",
       {"rimuovi", "rimetti una volta"},
       false,
       false},
      {"never put back", {"rimuovi", "rimetti"}, false, true},
      {"removed at the second try", {"elimina una volta"}, true, false},
      {"never removed", {"elimina"}, true, true},
  };
  for (const TVolume& volume : kVolumi) {
    for (const auto& caso : casi) {
      SCOPED_TRACE(std::string(volume.nome) + ", " + caso.nome);
      Prepara();
      Usa(volume);
      sistema_.AggiungiFile("lontano/b", "vecchio");
      sistema_.guasti = caso.guasti;
      auto file = PreparaSpostamento(&sistema_, Testo("a"), Testo("lontano/b"),
                                     nullptr);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->Sostituisci(Testo("lontano/b")), caso.sostituito);
      const std::string nascosto = "lontano/.tolbex-vecchio";
      EXPECT_EQ(file->Rimasto(),
                caso.rimasto ? Testo(nascosto.c_str()) : TTesto());
      file.reset();
      // The source stays where nothing was replaced; a new file that could
      // not give the name back keeps it (Linux, here).
      std::vector<std::string> voci = {"lontano/", "lontano/b=nuovo"};
      if (!caso.sostituito) voci.emplace_back("a=nuovo");
      if (caso.rimasto) voci.push_back(nascosto + "=vecchio");
      if (!caso.sostituito && !caso.rimasto) voci[1] = "lontano/b=vecchio";
      std::sort(voci.begin(), voci.end());
      EXPECT_EQ(Voci(), voci);
    }
  }
}

// Without a swap, an old target set aside goes back when the new file
// cannot take its name.
TEST_F(CollocazioneTest, AnOldTargetSetAsideGoesBackWhenTheNameCannotBeGiven) {
  for (const TVolume& volume : kVolumi) {
    if (!volume.senza_scambio) continue;
    SCOPED_TRACE(volume.nome);
    Prepara();
    Usa(volume);
    sistema_.AggiungiFile("lontano/b", "vecchio");
    // The new file cannot be named.
    sistema_.prima_di_operare = [this] {
      const std::string& ultima = sistema_.operazioni.back();
      sistema_.operazioni_falliscono =
          ultima == "copia" || ultima == "sostituisci copia";
    };
    auto file =
        PreparaSpostamento(&sistema_, Testo("a"), Testo("lontano/b"), nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->Sostituisci(Testo("lontano/b")));
    file.reset();
    EXPECT_EQ(Voci(), (std::vector<std::string>{"a=nuovo", "lontano/",
                                                "lontano/b=vecchio"}));
    const char* nomina = volume.senza_esclusiva ? "sostituisci copia" : "copia";
    EXPECT_EQ(sistema_.operazioni,
              (std::vector<std::string>{"sostituisci", "da parte", nomina}));
    EXPECT_EQ(sistema_.fuori_dai_passi, std::vector<std::string>());
  }
}

// Where the file system cannot refuse a taken name in one call (exFAT
// through FUSE, SMB), the name is reserved in the step that renames over
// it: a name taken meanwhile is never replaced, and a rename that fails
// takes its reservation away.
TEST_F(CollocazioneTest, ANameIsReservedWhereItCannotBeRefusedInOneCall) {
  for (bool copia : {true, false}) {
    SCOPED_TRACE(copia ? "copy" : "move");
    for (bool rinomina_fallisce : {false, true}) {
      Prepara();
      Usa(kVolumi[2]);
      sistema_.AggiungiFile("b", "altrui");
      // After the reservation, the rename over it fails, or not.
      sistema_.prima_di_operare = [this, rinomina_fallisce] {
        sistema_.operazioni_falliscono =
            rinomina_fallisce && sistema_.operazioni.back() != "riserva";
      };
      auto file =
          copia
              ? PreparaCopia(&sistema_, Testo("a"), Testo("c"), nullptr)
              : PreparaSpostamento(&sistema_, Testo("a"), Testo("c"), nullptr);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->Colloca(Testo("b")), TEsito::kOccupato);
      EXPECT_EQ(file->Colloca(Testo("c")),
                rinomina_fallisce ? TEsito::kFallito : TEsito::kFatto);
      file.reset();
      std::vector<std::string> voci = {"a=nuovo", "b=altrui", "lontano/"};
      if (!rinomina_fallisce) {
        voci.insert(voci.begin() + 2, "c=nuovo");
        if (!copia) voci.erase(voci.begin());
      }
      EXPECT_EQ(Voci(), voci);
      const char* rinomina = copia ? "sostituisci copia" : "sostituisci";
      EXPECT_EQ(sistema_.operazioni,
                (std::vector<std::string>{"riserva", "riserva", rinomina}));
      EXPECT_EQ(sistema_.fuori_dai_passi, std::vector<std::string>());
    }
  }
}

// Another program renames its file onto the reservation, or writes to it,
// before the run renames over it: the name counts as taken, and what the
// other program put there stays. One that does so after the look, while a
// rename over the reservation fails, keeps its file as well.
TEST_F(CollocazioneTest, AReservationTakenMeanwhileIsLeftToItsTaker) {
  for (bool copia : {true, false}) {
    SCOPED_TRACE(copia ? "copy" : "move");
    for (const char* altro : {"renames onto it", "writes to it",
                              "renames onto it as the rename fails"}) {
      SCOPED_TRACE(altro);
      Prepara();
      Usa(kVolumi[2]);
      const std::string come = altro;
      auto prende = [this, come](const TTesto& nome) {
        if (come == "writes to it") {
          sistema_.voci[nome].contenuto = "scritto";
        } else {
          sistema_.voci[nome] = TSistemaFinto::TVoce{.contenuto = "altrui"};
        }
      };
      if (come == "renames onto it as the rename fails") {
        sistema_.prima_di_operare = [this, prende] {
          if (sistema_.operazioni.back() == "riserva") return;
          sistema_.operazioni_falliscono = true;
          prende(Testo("c"));
        };
      } else {
        sistema_.dopo_la_riserva = prende;
      }
      auto file =
          copia
              ? PreparaCopia(&sistema_, Testo("a"), Testo("c"), nullptr)
              : PreparaSpostamento(&sistema_, Testo("a"), Testo("c"), nullptr);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->Colloca(Testo("c")),
                come == "renames onto it as the rename fails"
                    ? TEsito::kFallito
                    : TEsito::kOccupato);
      file.reset();
      EXPECT_EQ(Voci(), (std::vector<std::string>{
                            "a=nuovo",
                            come == "writes to it" ? "c=scritto" : "c=altrui",
                            "lontano/"}));
    }
  }
}

// A plain copy destroys nothing, and waits for nothing; a replacing copy
// puts its data on stable storage before the old target goes. Where there
// are no unnamed files, the copy is made under a hidden name, in a step;
// it is written outside steps.
TEST_F(CollocazioneTest, OnlyAReplacingCopyWaitsForTheDisk) {
  Usa(kVolumi[2]);
  sistema_.guasti = {"durevole"};
  sistema_.AggiungiFile("b", "vecchio");
  TRegistro registro(&sistema_);
  auto sostituisce = PreparaCopia(&sistema_, Testo("a"), Testo("b"), &registro);
  ASSERT_NE(sostituisce, nullptr);
  EXPECT_FALSE(sostituisce->Sostituisci(Testo("b")));
  sostituisce.reset();
  EXPECT_EQ(registro.attese, 1);
  auto copia = PreparaCopia(&sistema_, Testo("a"), Testo("c"), &registro);
  ASSERT_NE(copia, nullptr);
  EXPECT_EQ(copia->Colloca(Testo("c")), TEsito::kFatto);
  copia.reset();
  EXPECT_EQ(registro.attese, 1);
  EXPECT_EQ(Voci(), (std::vector<std::string>{"a=nuovo", "b=vecchio", "c=nuovo",
                                              "lontano/"}));
  EXPECT_EQ(registro.nei_passi, 0);
  EXPECT_EQ(sistema_.fuori_dai_passi, std::vector<std::string>());
}

// --- the real system

TEST_F(FileSystemTest, ExistenceOfFilesAndFolders) {
  Scrivi("file", "x");
  fs::create_directory(cartella_ / "cartella");
  EXPECT_TRUE(sistema_.EsisteFile(Nome("file")));
  EXPECT_FALSE(sistema_.EsisteFile(Nome("cartella")));
  EXPECT_FALSE(sistema_.EsisteFile(Nome("manca")));
  EXPECT_FALSE(sistema_.EsisteFile(Nome("manca/file")));
  EXPECT_FALSE(sistema_.EsisteFile(TTesto()));
}

// Wine renames, and removes a file marked for deletion, by the path that it
// noted when the file's folder was opened: once that folder is renamed, the
// call fails (a file marked is left), and cannot tell who a file there is.
// Windows acts on the folder itself.
bool RinominaInCartellaSpostata() {
#ifdef _WIN32
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") ==
         nullptr;
#else
  return true;
#endif
}

// The folder "d" of the paths is put aside, and another takes its name,
// once the run has found it: every later call acts in the first one, the
// number search's listing and a folder below it included; where a call
// cannot, it fails, and nothing reaches the other folder.
TEST_F(FileSystemTest, ARunActsInTheFoldersItFoundFirst) {
  for (const char* cartella : {"d", "b"}) {
    fs::create_directories(cartella_ / cartella / "sotto");
    Scrivi(cartella_ / cartella / "questo.txt", cartella);
    Scrivi(cartella_ / cartella / "bersaglio.txt", "vecchio");
  }
  Scrivi("d/solo_qui", "");
  ASSERT_TRUE(sistema_.EsisteFile(Nome("d/questo.txt")));
  const std::vector<std::string> in_b = Voci(cartella_ / "b");
  fs::rename(cartella_ / "d", cartella_ / "a");
  fs::rename(cartella_ / "b", cartella_ / "d");

  const bool ok = RinominaInCartellaSpostata();
  EXPECT_TRUE(sistema_.EsisteFile(Nome("d/solo_qui")));
  // Wine finds a file's volume, for its serial number, by the path it
  // noted: whether that still leads to a volume varies with its setup.
  if (ok) {
    EXPECT_TRUE(sistema_.StessoFile(Nome("d/solo_qui"), Nome("a/solo_qui")));
  }
  EXPECT_EQ(Copia(Nome("d/questo.txt"), Nome("d/questo_001.txt")), ok);
  EXPECT_EQ(Sposta(Nome("d/questo_001.txt"), Nome("d/sotto/spostato.txt")), ok);
  EXPECT_EQ(Sostituisci(Nome("d/questo.txt"), Nome("d/bersaglio.txt"), true),
            ok);
#ifndef _WIN32  // Windows reserves no names
  EXPECT_EQ(sistema_.Riserva(Nome("d/riservato")), TEsito::kFatto);
  EXPECT_EQ(sistema_.GuardaRiserva(Nome("d/riservato")), TEsito::kFatto);
#endif
  std::vector<std::string> elencati;
  TMaiuscole maiuscole;
  const bool elencata = sistema_.ElencaCartella(
      Nome("d"),
      [&elencati](TVistaTesto nome, TTipoVoce) {
        elencati.push_back(fs::path(TTesto(nome)).string());
      },
      [] { return true; }, &maiuscole);
#ifndef _WIN32
  sistema_.LasciaRiserva(Nome("d/riservato"), true);
#endif

  EXPECT_EQ(Leggi("a/bersaglio.txt"), ok ? "d" : "vecchio");
  EXPECT_EQ(Leggi("a/questo.txt"), "d");
  if (ok) {
    EXPECT_EQ(Leggi("a/sotto/spostato.txt"), "d");
    EXPECT_EQ(Voci(cartella_ / "a"),
              (std::vector<std::string>{"bersaglio.txt", "questo.txt",
                                        "solo_qui", "sotto"}));
  }
#ifndef _WIN32  // Windows lists no folders
  EXPECT_TRUE(elencata);
  EXPECT_NE(std::find(elencati.begin(), elencati.end(), "solo_qui"),
            elencati.end());
  EXPECT_NE(std::find(elencati.begin(), elencati.end(), "riservato"),
            elencati.end());
#else
  EXPECT_FALSE(elencata);
#endif
  EXPECT_EQ(Voci(cartella_ / "d"), in_b);
  EXPECT_EQ(Voci(cartella_ / "d" / "sotto"), std::vector<std::string>{});
  EXPECT_EQ(Leggi("d/bersaglio.txt"), "vecchio");
}

// A folder that is missing when the run first looks in it stays missing
// for the run: one made there meanwhile (another user's, or a link to a
// folder elsewhere) is never reached, and nothing is made in it.
TEST_F(FileSystemTest, AFolderMissingAtFirstStaysMissingForTheRun) {
  Scrivi("a.txt", "dati");
  EXPECT_FALSE(sistema_.EsisteFile(Nome("e/a_x.txt")));
  fs::create_directory(cartella_ / "e");
  EXPECT_FALSE(sistema_.EsisteFile(Nome("e/a_x.txt")));
  EXPECT_FALSE(Copia(Nome("a.txt"), Nome("e/a_x.txt")));
  EXPECT_FALSE(Sposta(Nome("a.txt"), Nome("e/a_x.txt")));
  EXPECT_EQ(Voci(cartella_ / "e"), std::vector<std::string>{});
  EXPECT_EQ(Leggi("a.txt"), "dati");
}

TEST_F(FileSystemTest, MoveNeverReplaces) {
  Scrivi("a", "nuovo");
  Scrivi("b", "vecchio");
  fs::create_directory(cartella_ / "c");
  EXPECT_FALSE(Sposta(Nome("a"), Nome("b")));
  EXPECT_FALSE(Sposta(Nome("a"), Nome("c")));
  EXPECT_EQ(Leggi("a"), "nuovo");
  EXPECT_EQ(Leggi("b"), "vecchio");
  EXPECT_TRUE(Sposta(Nome("a"), Nome("d")));
  EXPECT_EQ(Leggi("d"), "nuovo");
  EXPECT_EQ(Voci(), (std::vector<std::string>{"b", "c", "d"}));
}

TEST_F(FileSystemTest, CopyNeverReplacesAndKeepsTheTime) {
  Scrivi("a", std::string(300000, 'x'));
  Scrivi("b", "vecchio");
  auto ieri = fs::last_write_time(cartella_ / "a") - std::chrono::hours(24);
  fs::last_write_time(cartella_ / "a", ieri);
  EXPECT_FALSE(Copia(Nome("a"), Nome("b")));
  EXPECT_EQ(Leggi("b"), "vecchio");
  EXPECT_TRUE(Copia(Nome("a"), Nome("c")));
  EXPECT_EQ(Leggi("c"), std::string(300000, 'x'));
  EXPECT_EQ(Leggi("a"), std::string(300000, 'x'));
  EXPECT_EQ(fs::last_write_time(cartella_ / "c"), ieri);
  EXPECT_FALSE(Copia(Nome("manca"), Nome("d")));
  EXPECT_EQ(Voci(), (std::vector<std::string>{"a", "b", "c"}));
}

// A name that is taken leaves the file ready for another, which is tried
// in turn: here and across file systems; the copy is made once.
TEST_F(FileSystemTest, ATakenNameLeavesTheFileReadyForAnother) {
  const std::vector<fs::path> dove = {cartella_, fs::temp_directory_path()};
  for (const fs::path& altrove : dove) {
    for (bool copia : {false, true}) {
      SCOPED_TRACE(altrove.string() + (copia ? " copy" : " move"));
      const fs::path qui = NuovaCartella(altrove);
      Scrivi("a", "nuovo");
      Scrivi(qui / "b", "vecchio");
      Scrivi(qui / "c", "vecchio");
      auto file = copia ? PreparaCopia(&sistema_, Nome("a"),
                                       (qui / "b").native(), nullptr)
                        : PreparaSpostamento(&sistema_, Nome("a"),
                                             (qui / "b").native(), nullptr);
      ASSERT_NE(file, nullptr);
      if (copia) Scrivi("a", "cambiato");  // the copy was made already
      EXPECT_EQ(file->Colloca((qui / "b").native()), TEsito::kOccupato);
      EXPECT_EQ(file->Colloca((qui / "c").native()), TEsito::kOccupato);
      EXPECT_EQ(file->Colloca((qui / "d").native()), TEsito::kFatto);
      file.reset();
      EXPECT_EQ(Leggi(qui / "b"), "vecchio");
      EXPECT_EQ(Leggi(qui / "c"), "vecchio");
      EXPECT_EQ(Leggi(qui / "d"), "nuovo");
      EXPECT_EQ(fs::exists(cartella_ / "a"), copia);
      EXPECT_EQ(Voci(qui), (std::vector<std::string>{"b", "c", "d"}));
      fs::remove_all(qui);
      fs::remove(cartella_ / "a");
    }
  }
}

TEST_F(FileSystemTest, ReplaceInOneStep) {
  Scrivi("a", "nuovo");
  Scrivi("b", "vecchio");
  Scrivi("c", "vecchio");
  EXPECT_TRUE(Sostituisci(Nome("a"), Nome("b"), true));
  EXPECT_EQ(Leggi("b"), "nuovo");
  EXPECT_EQ(Leggi("a"), "nuovo");
  EXPECT_TRUE(Sostituisci(Nome("a"), Nome("c"), false));
  EXPECT_EQ(Leggi("c"), "nuovo");
  // A source that is gone leaves the target as it was.
  EXPECT_FALSE(Sostituisci(Nome("a"), Nome("c"), false));
  EXPECT_FALSE(Sostituisci(Nome("a"), Nome("c"), true));
  EXPECT_EQ(Leggi("c"), "nuovo");
  EXPECT_EQ(Voci(), (std::vector<std::string>{"b", "c"}));
}

// Names of one file: the same name, a hard link, a path through another
// folder and (POSIX) a symbolic link.
TEST_F(FileSystemTest, SameFileUnderTwoNames) {
  Scrivi("a", "x");
  Scrivi("b", "x");
  fs::create_directory(cartella_ / "sotto");
  fs::create_hard_link(cartella_ / "a", cartella_ / "duro");
#ifndef _WIN32
  fs::create_symlink("a", cartella_ / "al_a");
#endif
  const struct {
    const char* a;
    const char* b;
    bool stesso;
  } casi[] = {
      {"a", "a", true},          {"a", "duro", true},
      {"sotto/../a", "a", true},
#ifndef _WIN32
      {"al_a", "a", true},
#endif
      {"a", "b", false},         {"a", "sotto", false},
      {"a", "manca", false},     {"manca", "manca", false},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(std::string(caso.a) + " " + caso.b);
    EXPECT_EQ(sistema_.StessoFile(Nome(caso.a), Nome(caso.b)), caso.stesso);
  }
}
// Where probes are dear the search lists the folder (where the system can);
// the answers must be the existence rule's all the same.
TEST_F(FileSystemTest, NumberingPastManyNames) {
  for (int n = 1; n <= 700; ++n)
    Scrivi(cartella_ / Numerato("r", n, ".txt"), "");
  TSondeCare care(&sistema_);
  for (TSistema* sistema : {&sistema_, static_cast<TSistema*>(&care)}) {
    EXPECT_EQ(AggiungiProgressivo(sistema, Nome("r.txt"), 3),
              Nome("r_2BD.txt"));
  }
  fs::create_directory(cartella_ / "r_2BD.txt");
  // A folder is no file: it is the answer, and the move will fail.
  for (TSistema* sistema : {&sistema_, static_cast<TSistema*>(&care)}) {
    EXPECT_EQ(AggiungiProgressivo(sistema, Nome("r.txt"), 3),
              Nome("r_2BD.txt"));
  }
  fs::remove(cartella_ / "r_2BD.txt");
  Scrivi("r_2BD.txt", "");
  Scrivi("r_2C7.txt", "");
  for (TSistema* sistema : {&sistema_, static_cast<TSistema*>(&care)}) {
    EXPECT_EQ(AggiungiProgressivo(sistema, Nome("r.txt"), 3),
              Nome("r_2C8.txt"));
  }
#ifndef _WIN32  // Windows has no listing: there the search only probes
  EXPECT_EQ(care.elenchi, 3);
#endif
}

}  // namespace
}  // namespace tolbex
