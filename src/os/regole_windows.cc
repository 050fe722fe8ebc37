// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// Windows' rules, kept where both systems can test them.

#include "os/regole_windows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "os/ascii.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// The system's numbers (winnt.h, wincon.h, winerror.h).
constexpr std::uint32_t kSurrogato = 0x20000000;  // IsReparseTagNameSurrogate
constexpr std::uint32_t kCtrlC = 0;
constexpr std::uint32_t kCtrlBreak = 1;
constexpr std::uint32_t kChiusura = 2;
constexpr std::uint32_t kSpegnimento = 6;
constexpr std::uint32_t kErroreCondivisione = 32;  // ERROR_SHARING_VIOLATION
constexpr std::uint32_t kErroreBlocco = 33;        // ERROR_LOCK_VIOLATION

bool Lettera(TCarattere c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool Separatore(TCarattere c) { return c == '\\' || c == '/'; }

// Whether |percorso| starts with \\?\ or \\.\ (either slash).
bool ConPrefissoDispositivo(TVistaTesto percorso) {
  // The length is tested first, so that the indexing after it never reads past a shorter path.
  return percorso.size() >= 4 && Separatore(percorso[0]) &&
         Separatore(percorso[1]) &&
         (percorso[2] == '?' || percorso[2] == '.') && Separatore(percorso[3]);
}

}  // namespace

bool EUnCollegamento(std::uint32_t etichetta) {
  // One bit decides: 0xA000000C has it set and is a link, 0x9000001A does not and is moved as a
  // file.
  return (etichetta & kSurrogato) != 0;
}

bool EventoTermina(std::uint32_t evento) {
  return evento == kCtrlC || evento == kCtrlBreak || evento == kChiusura ||
         evento == kSpegnimento;
}

int AttesaPerRitentare(std::uint32_t errore, int tentativo) {
  if (errore != kErroreCondivisione && errore != kErroreBlocco) return -1;
  // 10, 20, 40, 80 and 160 ms: 310 ms in all.
  constexpr int kTentativi = 5;
  // Past the last try the answer is -1, which also ends a caller's loop; the lower bound keeps the
  // shift below from being negative.
  if (tentativo < 1 || tentativo > kTentativi) return -1;
  return 10 << (tentativo - 1);
}

TTesto PercorsoEsteso(TVistaTesto percorso) {
  // This goes before the share test: \\?\C:\a begins with two separators too, and would come out
  // as \\?\UNC\?\C:\a.
  if (ConPrefissoDispositivo(percorso)) return TTesto(percorso);
  constexpr TCarattere kLocale[] = {'\\', '\\', '?', '\\', 0};
  if (percorso.size() >= 2 && Separatore(percorso[0]) &&
      Separatore(percorso[1])) {
    constexpr TCarattere kRete[] = {'\\', '\\', '?', '\\', 'U', 'N', 'C', 0};
    TTesto esteso = kRete;
    // Drops one of the two leading separators and keeps the other to follow UNC: \\server\share
    // becomes \\?\UNC plus \server\share.
    esteso.append(percorso.substr(1));
    return esteso;
  }
  TTesto esteso = kLocale;
  esteso.append(percorso);
  return esteso;
}

TTesto PercorsoDaAprire(TVistaTesto scritto, TVistaTesto completo,
                        std::size_t limite) {
  // With a limit of 248, a full path of 247 characters still opens as written, and one of 248
  // takes the long form. That form is built from the full path, since a relative name cannot
  // follow \\?\.
  if (completo.size() < limite) return TTesto(scritto);
  return PercorsoEsteso(completo);
}

bool NomeConFlusso(TVistaTesto nome) {
  // A drive's colon: C: at the start, or after \\?\ or \\.\.
  std::size_t da = 0;
  if (nome.size() >= 2 && Lettera(nome[0]) && nome[1] == ':') {
    // The search starts past the drive's colon, so C:questo:x is caught by its second one. In
    // 1:questo.txt the first character is no letter, and its only colon counts.
    da = 2;
  } else if (nome.size() >= 6 && ConPrefissoDispositivo(nome) &&
             Lettera(nome[4]) && nome[5] == ':') {
    da = 6;
  }
  return nome.find(':', da) != TVistaTesto::npos;
}

bool NomeDiDispositivo(TVistaTesto parte) {
  // The name before its first dot, without the spaces that end it.
  TVistaTesto base = parte.substr(0, parte.find('.'));
  const std::size_t fine = base.find_last_not_of(' ');
  base = fine == TVistaTesto::npos ? TVistaTesto() : base.substr(0, fine + 1);
  TTesto minuscolo(base);
  for (TCarattere& c : minuscolo) c = MinuscolaAscii(c);
  for (const char* nome : {"con", "prn", "aux", "nul"}) {
    if (minuscolo == TestoUtf8(nome)) return true;
  }
  // A bare "com" or "lpt" has no number after it and is an ordinary name.
  if (minuscolo.size() < 4) return false;
  const TTesto radice = minuscolo.substr(0, 3);
  if (radice != TestoUtf8("com") && radice != TestoUtf8("lpt")) return false;
  const TTesto numero = minuscolo.substr(3);
  // Exactly one digit: "com10" leaves "10" here and is no device.
  if (numero.size() == 1 && numero[0] >= '0' && numero[0] <= '9') return true;
  // Compared as whole strings, not by length, as each of these digits takes two bytes in UTF-8.
  return numero == TestoUtf8("\u00b9") || numero == TestoUtf8("\u00b2") ||
         numero == TestoUtf8("\u00b3");
}

bool ClasseIgnota(std::uint32_t stato) {
  constexpr std::uint32_t kNonImplementato = 0xC0000002;
  constexpr std::uint32_t kClasseIgnota = 0xC0000003;
  constexpr std::uint32_t kParametro = 0xC000000D;
  constexpr std::uint32_t kRichiestaDispositivo = 0xC0000010;
  constexpr std::uint32_t kNonGestito = 0xC00000BB;
  return stato == kNonImplementato || stato == kClasseIgnota ||
         stato == kParametro || stato == kRichiestaDispositivo ||
         stato == kNonGestito;
}

bool CifraturaMantenuta(std::uint32_t origine, std::uint32_t nuovo) {
  constexpr std::uint32_t kCifrato = 0x4000;  // FILE_ATTRIBUTE_ENCRYPTED
  // Only the step from encrypted to plain fails: 0x4000 to 0x20 is false, 0x20 to 0x4020 is true.
  return (origine & kCifrato) == 0 || (nuovo & kCifrato) != 0;
}

std::vector<TTratto> TrattiDaCopiare(const std::vector<TTratto>& allocati,
                                     std::uint64_t totale) {
  std::vector<TTratto> tratti;
  for (const TTratto& tratto : allocati) {
    // Skipping stretches that begin at or past the end also keeps the unsigned subtraction below
    // from wrapping round.
    if (tratto.inizio >= totale || tratto.lunghezza == 0) continue;
    // Lengths are compared, not ends, so no sum can overflow: {4096, 8192} with a total of 8192
    // becomes {4096, 4096}.
    tratti.push_back(
        {tratto.inizio, std::min(tratto.lunghezza, totale - tratto.inizio)});
  }
  return tratti;
}

}  // namespace tolbex
