// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "os/testo.h"

#include <gtest/gtest.h>

#include <string>

namespace tolbex {
namespace {

TEST(TestoTest, FolderOfAName) {
  const struct {
    const char* nome;
    const char* cartella;
    const char* voce;
  } casi[] = {
      {"report.txt", "", "report.txt"},
      {"dati/report.txt", "dati", "report.txt"},
      {"/report.txt", "/", "report.txt"},
      {"/dati/report.txt", "/dati", "report.txt"},
      {"dati/", "dati", ""},
      {"", "", ""},
#ifdef _WIN32
      {"C:\\report.txt", "C:\\", "report.txt"},
      {"C:report.txt", "C:", "report.txt"},
      {"\\report.txt", "\\", "report.txt"},
      {"C:\\dati\\report.txt", "C:\\dati", "report.txt"},
      {"\\\\?\\Y:\\root.txt", "\\\\?\\Y:\\", "root.txt"},
      {"\\\\?\\Y:\\dati\\r.txt", "\\\\?\\Y:\\dati", "r.txt"},
      {"dati\\a.b/report", "dati\\a.b", "report"},
#else
      {"a\\b:c", "", "a\\b:c"},
#endif
  };
  for (const auto& caso : casi) {
    const TTesto nome = TestoUtf8(caso.nome);
    EXPECT_EQ(CartellaDi(nome), TestoUtf8(caso.cartella)) << caso.nome;
    EXPECT_EQ(nome.substr(InizioNome(nome)), TestoUtf8(caso.voce)) << caso.nome;
  }
}

// Windows drops the dots and spaces that end a path's last part, so a name
// opened relative to its folder must drop them too, or it would make a file
// that no ordinary path can reach.
TEST(TestoTest, LastPartAsWindowsReadsIt) {
  const struct {
    const char* nome;
    const char* parte;
  } casi[] = {
      {"report.txt", "report.txt"},
      {"dati/report.txt. . ", "report.txt"},
      {"report.", "report"},
      {"a b .txt", "a b .txt"},
      {".tolbex-ab12CD", ".tolbex-ab12CD"},
      {"dati/", ""},
      {"...", "..."},
      {"dati/  ", "  "},
#ifdef _WIN32
      {"\\\\?\\C:\\dati\\report.", "report."},
      {"C:\\dati\\report.", "report"},
#else
      {"\\\\?\\report.", "\\\\?\\report."},
#endif
  };
  for (const auto& caso : casi) {
    const TTesto nome = TestoUtf8(caso.nome);
    EXPECT_EQ(UltimaParteWindows(nome), TestoUtf8(caso.parte)) << caso.nome;
  }
}

}  // namespace
}  // namespace tolbex
