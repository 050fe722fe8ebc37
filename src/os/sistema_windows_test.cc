// Copyright 2026 The tolbex developers.
//
// The cases of the real system that only Windows has.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "os/processo.h"
#include "os/sistema.h"
#include "os/testo.h"
#include "prova/file_prova.h"

namespace tolbex {
namespace {

TEST(SistemaTest, CodePage850) {
  EXPECT_EQ(InPaginaCodice(L"gi\u00e0", TPaginaCodice::k850), "gi\x85");
  EXPECT_EQ(TestoUtf8("gi\xc3\xa0"), L"gi\u00e0");
  // A character outside the code page comes out best-fit or as "?".
  std::string fuori = InPaginaCodice(L"\u0101\u4e00", TPaginaCodice::k850);
  ASSERT_EQ(fuori.size(), 2u);
  EXPECT_EQ(fuori[0], 'a');
  EXPECT_EQ(fuori[1], '?');
}

// Standard output that is not there (a null handle), or that takes nothing:
// a non-blocking pipe that nobody reads, full, where a write succeeds with
// 0 bytes. Neither may be written to for ever.
TEST(SistemaTest, StandardOutputMissingOrFull) {
  const std::unique_ptr<TSistema> reale = SistemaReale();
  TSistema& sistema = *reale;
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

}  // namespace
}  // namespace tolbex
