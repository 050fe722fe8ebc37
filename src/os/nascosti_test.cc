// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "os/nascosti.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <vector>

#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {
namespace {

// A name taken is drawn again until one is made, 100 tries at most; any
// other failure stops at once. Each name is the folder's, ".tolbex-" and
// six letters and digits.
TEST(NascostiTest, ANameTakenIsDrawnAgain) {
  const struct {
    int occupati;       // tries that find the name taken
    bool fallisce;      // the try after them fails otherwise
    std::size_t prove;  // tries made
    bool fatto;
  } casi[] = {
      {0, false, 1, true},      {3, false, 4, true}, {99, false, 100, true},
      {100, false, 100, false}, {0, true, 1, false}, {2, true, 3, false},
  };
  const TTesto cartella = TestoUtf8("d/");
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.occupati);
    std::vector<TTesto> nomi;
    const TTesto nome = CreaNascosto(cartella, [&](const TTesto& n) {
      nomi.push_back(n);
      if (static_cast<int>(nomi.size()) <= caso.occupati) {
        return TEsito::kOccupato;
      }
      return caso.fallisce ? TEsito::kFallito : TEsito::kFatto;
    });
    EXPECT_EQ(nomi.size(), caso.prove);
    EXPECT_EQ(nome, caso.fatto ? nomi.back() : TTesto());
    const TTesto inizio = TestoUtf8("d/.tolbex-");
    for (const TTesto& n : nomi) {
      ASSERT_EQ(n.size(), inizio.size() + 6);
      EXPECT_EQ(n.substr(0, inizio.size()), inizio);
      for (const TCarattere c : n.substr(inizio.size())) {
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                    (c >= '0' && c <= '9'));
      }
    }
    // Drawn, not counted: a hundred draws of 62^6 names do not repeat.
    EXPECT_EQ(std::set<TTesto>(nomi.begin(), nomi.end()).size(), nomi.size());
  }
}

}  // namespace
}  // namespace tolbex
