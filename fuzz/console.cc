// Copyright 2026 The tolbex developers.
//
// The Linux console encoder on any name: a line that shows it is valid
// UTF-8 with no control character but its closing CR LF, and a name that
// is valid UTF-8 without control characters comes out unchanged. Also the
// way of a name's bytes to UTF-16 and back, which must give the same bytes.

#include "frontend/console.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/proprieta.h"
#include "os/processo.h"
#include "os/sistema.h"
#include "os/sistema_finto.h"
#include "os/testo.h"
#include "os/utf.h"

namespace {

bool Controllo(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

// True when |byte| is well-formed UTF-8 without control characters.
bool Pulito(std::string_view byte) {
  while (!byte.empty()) {
    char32_t punto = 0;
    int n = tolbex::LeggiUtf8(byte, &punto);
    if (n < 0 || Controllo(punto)) return false;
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
  VERIFICA(Pulito(testo));
  VERIFICA(testo == tolbex::TestoOem(nome));
  if (Pulito(nome)) VERIFICA(testo == nome);
  VERIFICA(tolbex::ByteDaUtf16(tolbex::Utf16DaByte(nome)) == nome);
  return 0;
}
