// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "prova/file_prova.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "os/collocazione.h"

namespace tolbex {

namespace fs = std::filesystem;

namespace {

// The folders NuovaCartella made since the last TearDown.
std::vector<fs::path>& Fatte() {
  // Made at the first call and shared by the whole program, so TearDown also finds the folders
  // that a test made itself, under another |dove|.
  static std::vector<fs::path> fatte;
  return fatte;
}

}  // namespace

fs::path NuovaCartella(const fs::path& dove) {
  std::random_device generatore;
  fs::path cartella = dove / ("tolbex_test_" + std::to_string(generatore()));
  fs::create_directory(cartella);
  // Noted only once it exists: create_directory throws when it fails, and then there is nothing to
  // take away.
  Fatte().push_back(cartella);
  return cartella;
}

bool TSondeCare::EsisteFile(const TTesto& nome) {
  // Each probe moves the clock that Nanosecondi reads on by 1 ms, and nothing else does: after
  // three probes it stands at 3,000,000, however fast the disk is.
  nanosecondi_ += 1'000'000;
  ++sonde;
  return TSistemaInoltro::EsisteFile(nome);
}

bool TSondeCare::ElencaCartella(const TTesto& cartella,
                                const TPerVoce& per_voce,
                                const TDopoParte& dopo_parte,
                                TMaiuscole* maiuscole) {
  const bool letta = TSistemaInoltro::ElencaCartella(cartella, per_voce,
                                                     dopo_parte, maiuscole);
  // A listing that returns false leaves the count as it was.
  elenchi += letta ? 1 : 0;
  return letta;
}

void FileSystemTest::SetUp() {
  cartella_ = NuovaCartella(fs::temp_directory_path());
}

void FileSystemTest::TearDown() {
  for (const fs::path& cartella : Fatte()) {
    // With an error code remove_all does not throw, so one folder that cannot be removed does not
    // keep the loop from the others.
    std::error_code ignorato;
    fs::remove_all(cartella, ignorato);
  }
  Fatte().clear();
}

std::string FileSystemTest::Numerato(const char* radice, int n,
                                     const char* estensione) {
  char cifre[16];
  // At least three upper-case hexadecimal digits: 10 gives "00A", 4096 gives "1000".
  static_cast<void>(std::snprintf(cifre, sizeof cifre, "%03X", n));
  return std::string(radice) + "_" + cifre + estensione;
}

void FileSystemTest::Scrivi(const fs::path& percorso, const std::string& dati) {
  // The temporary stream closes at the end of the statement, so the data can be read back as soon
  // as this returns; earlier contents are replaced.
  std::ofstream(percorso, std::ios::binary) << dati;
}

std::string FileSystemTest::Leggi(const fs::path& percorso) {
  std::ifstream file(percorso, std::ios::binary);
  // A file that cannot be opened reads as the empty string.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> FileSystemTest::Voci(const fs::path& cartella) {
  std::vector<std::string> voci;
  for (const auto& voce : fs::directory_iterator(cartella)) {
    voci.push_back(voce.path().filename().string());
  }
  // directory_iterator promises no order; sorted, the names can be compared with a fixed list.
  std::sort(voci.begin(), voci.end());
  return voci;
}

bool FileSystemTest::Sposta(const TTesto& origine, const TTesto& destinazione) {
  return PreparaSpostamento(&sistema_, origine, destinazione, nullptr)
             ->Colloca(destinazione) == TEsito::kFatto;
}

bool FileSystemTest::Copia(const TTesto& origine, const TTesto& destinazione) {
  auto copia = PreparaCopia(&sistema_, origine, destinazione, nullptr);
  // No prepared copy counts as a failure, just as a Colloca that gives anything but kFatto.
  return copia != nullptr && copia->Colloca(destinazione) == TEsito::kFatto;
}

bool FileSystemTest::Sostituisci(const TTesto& origine,
                                 const TTesto& destinazione, bool copia) {
  auto file =
      copia ? PreparaCopia(&sistema_, origine, destinazione, nullptr)
            : PreparaSpostamento(&sistema_, origine, destinazione, nullptr);
  return file != nullptr && file->Sostituisci(destinazione);
}

}  // namespace tolbex
