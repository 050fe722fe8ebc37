// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_PROVA_FILE_PROVA_H_
#define TOLBEX_PROVA_FILE_PROVA_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "os/sistema.h"
#include "os/testo.h"
#include "prova/sistema_finto.h"

namespace tolbex {

// What the tests of the real system share: a folder of their own, files
// written and read in it, and the system's copies, moves and replacements
// made one call each.

// A new folder of the tests' own in |dove|, taken away, with whatever is
// in it, when the test that made it ends (FileSystemTest's TearDown),
// however it ends.
std::filesystem::path NuovaCartella(const std::filesystem::path& dove);

// The real system, but with probes that look dear to the number search, so
// that it lists the folder; it counts the probes and the listings read to
// the end.
class TSondeCare final : public TSistemaInoltro {
 public:
  using TSistemaInoltro::TSistemaInoltro;
  bool EsisteFile(const TTesto& nome) override;
  bool ElencaCartella(const TTesto& cartella, const TPerVoce& per_voce,
                      const TDopoParte& dopo_parte,
                      TMaiuscole* maiuscole) override;
  std::uint64_t Nanosecondi() override { return nanosecondi_; }

  int elenchi = 0;
  int sonde = 0;

 private:
  std::uint64_t nanosecondi_ = 0;
};

// The real file system, in a new folder of its own, removed afterwards.
class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TTesto Nome(const char* nome) const { return (cartella_ / nome).native(); }
  // |radice|_NNN|estensione|, numbered as the tool numbers.
  static std::string Numerato(const char* radice, int n,
                              const char* estensione);

  static void Scrivi(const std::filesystem::path& percorso,
                     const std::string& dati);
  void Scrivi(const char* nome, const std::string& dati) const {
    Scrivi(cartella_ / nome, dati);
  }
  static std::string Leggi(const std::filesystem::path& percorso);
  std::string Leggi(const char* nome) const { return Leggi(cartella_ / nome); }

  // The names in the folder, so that a test can see nothing was left behind.
  static std::vector<std::string> Voci(const std::filesystem::path& cartella);
  std::vector<std::string> Voci() const { return Voci(cartella_); }

  // A move or copy that gives up when the name is taken, and a
  // replacement.
  bool Sposta(const TTesto& origine, const TTesto& destinazione);
  bool Copia(const TTesto& origine, const TTesto& destinazione);
  bool Sostituisci(const TTesto& origine, const TTesto& destinazione,
                   bool copia);

  const std::unique_ptr<TSistema> reale_ = SistemaReale();
  TSistema& sistema_ = *reale_;
  std::filesystem::path cartella_;
};

}  // namespace tolbex

#endif  // TOLBEX_PROVA_FILE_PROVA_H_
