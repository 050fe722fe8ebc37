// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The Linux console encoder on any name: a line that shows it is valid
// UTF-8 with no control character (C0, DEL, C1) but its closing CR LF, and
// a name that is valid UTF-8 without control characters comes out one
// character for one, each the same or "?". Which other characters show as
// "?" (those that turn the text around) is the unit tests' table. Also the
// way of a name's bytes to UTF-16 and back, which must give the same bytes.

#include "frontend/console.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/proprieta.h"
#include "os/processo.h"
#include "os/sistema.h"
#include "os/testo.h"
#include "os/utf.h"
#include "prova/sistema_finto.h"

namespace {

bool Controllo(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The characters of |byte| into |caratteri|; false when |byte| is not
// well-formed UTF-8 or holds a control character.
bool Pulito(std::string_view byte, std::u32string* caratteri) {
  while (!byte.empty()) {
    char32_t punto = 0;
    int n = tolbex::LeggiUtf8(byte, &punto);
    if (n < 0 || Controllo(punto)) return false;
    caratteri->push_back(punto);
    byte.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati,
                                      std::size_t quanti) {
  const tolbex::TTesto nome(reinterpret_cast<const char*>(dati), quanti);

  tolbex::TSistemaFinto sistema;
  {
    tolbex::TConsole console(&sistema);
    console.ScriviRigaOem(nome);
    console.Svuota();
  }
  const std::string riga = sistema.Uscita();
  VERIFICA(riga.size() >= 2 && riga.substr(riga.size() - 2) == "\r\n");
  const std::string_view testo(riga.data(), riga.size() - 2);
  std::u32string mostrati, originali;
  VERIFICA(Pulito(testo, &mostrati));
  VERIFICA(testo == tolbex::TestoOem(nome));
  if (Pulito(nome, &originali)) {
    VERIFICA(mostrati.size() == originali.size());
    for (std::size_t i = 0; i < mostrati.size(); ++i) {
      VERIFICA(mostrati[i] == originali[i] || mostrati[i] == U'?');
    }
  }
  VERIFICA(tolbex::ByteDaUtf16(tolbex::Utf16DaByte(nome)) == nome);
  return 0;
}
