// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The cases of the real system that only Windows has.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "os/collocazione.h"
#include "os/copia_windows.h"
#include "os/processo.h"
#include "os/sistema.h"
#include "os/terminale.h"
#include "os/testo.h"
#include "prova/file_prova.h"

namespace tolbex {
namespace {

TEST(SistemaTest, CodePage850) {
  EXPECT_EQ(InPaginaCodice(L"gi\u00e0", TPaginaCodice::k850), "gi\x85");
  EXPECT_EQ(TestoUtf8("gi\xc3\xa0"), L"gi\u00e0");
  // A character outside the code page comes out best-fit or as "?", as the
  // README says.
  EXPECT_EQ(InPaginaCodice(L"\u0141\u00f3d\u017a \uff02", TPaginaCodice::k850),
            "L\xa2"
            "dz \"");
  std::string fuori = InPaginaCodice(L"\u0101\u4e00", TPaginaCodice::k850);
  ASSERT_EQ(fuori.size(), 2u);
  EXPECT_EQ(fuori[0], 'a');
  EXPECT_EQ(fuori[1], '?');
}

// Standard output that is not there (a null handle), or that takes nothing:
// a non-blocking pipe that nobody reads, full, where a write succeeds with
// 0 bytes. Neither may be written to for ever.
TEST(SistemaTest, StandardOutputMissingOrFull) {
  const std::unique_ptr<TTerminale> reale = TerminaleReale();
  TTerminale& sistema = *reale;
  HANDLE prima = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  EXPECT_EQ(sistema.ApriUscita(), TTipoUscita::kNonAperta);

  const wchar_t* nome = L"\\\\.\\pipe\\tolbex-uscita-piena";
  HANDLE lettore =
      CreateNamedPipeW(nome, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT,
                       1, 4096, 4096, 0, nullptr);
  ASSERT_NE(lettore, INVALID_HANDLE_VALUE);
  HANDLE scrittore = CreateFileW(
      nome, GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
      nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(scrittore, INVALID_HANDLE_VALUE);
  DWORD modo = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  ASSERT_TRUE(SetNamedPipeHandleState(scrittore, &modo, nullptr, nullptr));
  SetStdHandle(STD_OUTPUT_HANDLE, scrittore);
  EXPECT_EQ(sistema.ApriUscita(), TTipoUscita::kAltro);
  EXPECT_NE(sistema.ScriviUscita(std::string(1 << 20, 'x')), 0);

  SetStdHandle(STD_OUTPUT_HANDLE, prima);
  sistema.ApriUscita();
  CloseHandle(scrittore);
  CloseHandle(lettore);
}

TEST_F(FileSystemTest, ExistenceOfHeldAndWildcardNames) {
  Scrivi("tenuto.txt", "x");
  HANDLE tenuto = CreateFileW(Nome("tenuto.txt").c_str(), GENERIC_READ, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(tenuto, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(sistema_.EsisteFile(Nome("tenuto.txt")));
  CloseHandle(tenuto);
  // A wildcard is no name: it must not find tenuto.txt.
  EXPECT_FALSE(sistema_.EsisteFile(Nome("tenuto.*")));
  EXPECT_FALSE(sistema_.EsisteFile(Nome("*")));
}

// On NTFS "questo_12:30.txt" is the stream 30.txt of a file questo_12: a
// name with a colon past its drive's is refused before anything is made,
// and no file that the folder part would name is touched.
TEST_F(FileSystemTest, ANameThatWouldNameAStreamIsRefused) {
  Scrivi("questo.txt", "dati");
  Scrivi("questo_12", "altro");
  const TTesto flusso = Nome("questo_12:30.txt");
  EXPECT_FALSE(sistema_.EsisteFile(flusso));
  EXPECT_EQ(PreparaCopia(&sistema_, Nome("questo.txt"), flusso, nullptr),
            nullptr);
  EXPECT_EQ(sistema_.Rinomina(Nome("questo.txt"), flusso, false),
            TEsito::kFallito);
  EXPECT_EQ(sistema_.Rinomina(Nome("questo.txt"), flusso, true),
            TEsito::kFallito);
  EXPECT_FALSE(
      PreparaSpostamento(&sistema_, Nome("questo.txt"), flusso, nullptr)
          ->Sostituisci(flusso));
  EXPECT_EQ(Voci(), (std::vector<std::string>{"questo.txt", "questo_12"}));
  EXPECT_EQ(Leggi("questo.txt"), "dati");
  EXPECT_EQ(Leggi("questo_12"), "altro");
}

// A one-letter name is a name, not a drive: its copy takes its streams
// from the file itself.
TEST_F(FileSystemTest, AOneLetterName) {
  Scrivi("a", "dati");
  std::unique_ptr<TFileDaCollocare> copia =
      PreparaCopia(&sistema_, Nome("a"), Nome("a_001"), nullptr);
  ASSERT_NE(copia, nullptr);
  EXPECT_EQ(copia->Colloca(Nome("a_001")), TEsito::kFatto);
  copia.reset();  // its handle, which shares nothing, closed
  EXPECT_EQ(Leggi("a_001"), "dati");
}

// Windows does not hide a file by its leading dot: the new file is made
// hidden, and shown once it has its name. Wine hides dot files unless its
// prefix says ShowDotFiles; where it does, this cannot be told.
TEST_F(FileSystemTest, TheNewFileIsHiddenUntilNamed) {
  Scrivi(".punto", "");
  if ((GetFileAttributesW(Nome(".punto").c_str()) & FILE_ATTRIBUTE_HIDDEN) !=
      0) {
    GTEST_SKIP() << "skipped: this system hides a file by its leading dot";
  }
  Scrivi("questo.txt", "dati");
  const std::unique_ptr<TFileDaCollocare> copia =
      PreparaCopia(&sistema_, Nome("questo.txt"), Nome("b.txt"), nullptr);
  ASSERT_NE(copia, nullptr);
  WIN32_FIND_DATAW trovato;
  HANDLE ricerca = FindFirstFileW(Nome(".tolbex-*").c_str(), &trovato);
  ASSERT_NE(ricerca, INVALID_HANDLE_VALUE);
  FindClose(ricerca);
  EXPECT_NE(trovato.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(copia->Colloca(Nome("b.txt")), TEsito::kFatto);
  EXPECT_EQ(GetFileAttributesW(Nome("b.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN,
            0u);
}

// A folder deeper than MAX_PATH is reached, as Windows reaches it only by
// the \\?\ form.
TEST_F(FileSystemTest, APathPastMaxPath) {
  std::filesystem::path profonda = cartella_;
  while (profonda.native().size() < MAX_PATH + 20) {
    profonda /= std::string(40, 'p');
  }
  // The test's own calls take the \\?\ form, which Windows needs there.
  const std::filesystem::path estesa =
      L"\\\\?\\" + std::filesystem::absolute(profonda).native();
  std::filesystem::create_directories(estesa);
  Scrivi(estesa / "questo.txt", "dati");
  const TTesto origine = (profonda / "questo.txt").native();
  ASSERT_GT(origine.size(), static_cast<std::size_t>(MAX_PATH));
  const TTesto nuovo = (profonda / "questo_001.txt").native();
  ASSERT_TRUE(sistema_.EsisteFile(origine));
  std::unique_ptr<TFileDaCollocare> copia =
      PreparaCopia(&sistema_, origine, nuovo, nullptr);
  ASSERT_NE(copia, nullptr);
  EXPECT_EQ(copia->Colloca(nuovo), TEsito::kFatto);
  copia.reset();
  EXPECT_EQ(Leggi(estesa / "questo_001.txt"), "dati");
}

// A name longer than the system's calls take (32,767 characters, which
// -d's expansions can pass) is found nowhere: the text that holds it would
// wrap round to a shorter name, here "ab", which is another file.
TEST_F(FileSystemTest, ANamePastWhatTheSystemTakes) {
  Scrivi("ab", "altro");
  const TTesto lungo = Nome(("ab" + std::string(32768, 'c')).c_str());
  EXPECT_FALSE(sistema_.EsisteFile(lungo));
  EXPECT_FALSE(Copia(Nome("ab"), lungo));
  EXPECT_EQ(Voci(), std::vector<std::string>{"ab"});
}

// A sparse file's copy holds its bytes, holes as zeros, and its size: by
// the whole data where the file systems cannot tell its stretches (Wine),
// else by those stretches, which the copy is given here, each read and
// written where it is; a source that ends sooner than its stretches say
// ends the copy there.
TEST_F(FileSystemTest, ASparseCopyHoldsItsBytes) {
  const std::string inizio = "inizio", fine = "fine";
  constexpr std::uint64_t kBuco = std::uint64_t{3} << 20;
  const std::uint64_t totale = kBuco + fine.size();
  const std::string dati =
      inizio + std::string(kBuco - inizio.size(), '\0') + fine;
  Scrivi("rado", dati);
  const struct {
    const char* nome;
    bool tratti;
    std::vector<TTratto> dati;
  } casi[] = {
      {"no stretches told", false, {}},
      {"its stretches", true, {{0, 6}, {kBuco, 4}}},
      {"all of it a hole", true, {}},
      {"a source shorter than its stretches", true, {{0, 6}, {kBuco, 64}}},
      {"a copy that ends in a hole", true, {{0, 6}}},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.nome);
    HANDLE da = CreateFileW((cartella_ / "rado").c_str(), GENERIC_READ, 0,
                            nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE a =
        CreateFileW((cartella_ / "copia").c_str(), GENERIC_READ | GENERIC_WRITE,
                    0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(da, INVALID_HANDLE_VALUE);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(caso.tratti ? CopiaTratti(da, a, caso.dati, totale, nullptr)
                            : CopiaRada(da, a, totale, nullptr));
    CloseHandle(da);
    CloseHandle(a);
    std::string atteso(dati.size(), '\0');
    if (!caso.tratti) atteso = dati;
    for (const TTratto& tratto : caso.dati) {
      const auto inizio = static_cast<std::size_t>(tratto.inizio);
      const auto lunghezza = static_cast<std::size_t>(tratto.lunghezza);
      atteso.replace(inizio, lunghezza, dati.substr(inizio, lunghezza));
    }
    const std::string copia = Leggi("copia");
    EXPECT_EQ(copia.size(), dati.size());
    EXPECT_TRUE(copia == atteso);
  }
}

}  // namespace
}  // namespace tolbex
