// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The Windows command-line splitter on any line: no argument comes out
// empty or holds a double quote or a NUL, and the arguments, each put in
// double quotes and joined by blanks, split into the same arguments again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/opzioni.h"
#include "fuzz/proprieta.h"
#include "os/testo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati,
                                      std::size_t quanti) {
  using tolbex::TTesto;
  const TTesto riga(reinterpret_cast<const char*>(dati), quanti);
  const std::vector<TTesto> argomenti = tolbex::DividiRigaComando(riga);

  TTesto di_nuovo;
  for (const TTesto& a : argomenti) {
    VERIFICA(!a.empty());
    VERIFICA(a.find('"') == TTesto::npos);
    VERIFICA(a.find('\0') == TTesto::npos);
    if (!di_nuovo.empty()) di_nuovo += ' ';
    di_nuovo += '"' + a + '"';
  }
  VERIFICA(tolbex::DividiRigaComando(di_nuovo) == argomenti);
  return 0;
}
