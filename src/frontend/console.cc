// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "frontend/console.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "os/eccezioni.h"
#include "os/processo.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// Turns messages into bytes of a code page and sends them down two paths: standard output through
// the 128-byte buffer of TConsole, standard error straight to the terminal. On the first path a
// line is converted, queued with its CR LF, and handed to the system in blocks. A failed write is
// only recorded in errore_ on the way, then raised at the end of the line or returned by Svuota.
// Wording comes from tables indexed by enum values, so a table and its enum must keep the same
// order.
constexpr std::string_view kFineRiga = "\r\n";

// What the run was doing, for each TFase, in its order.
constexpr const char* kFasi[] = {
    "",
    "aprendo il file di origine",
    "creando il nuovo file",
    "copiando i dati",
    "salvando sul disco",
    "rinominando il file",
    "dando il nuovo nome",
    "sostituendo il file esistente",
    "togliendo il file di origine",
};

// Why, for each TRifiuto, in its order; none for the system's codes.
constexpr const char* kRifiuti[] = {
    nullptr,
    "l'origine non risulta un file regolare",
    "la cartella non lascia togliere i nomi (solo aggiunte, o immutabile)",
    "il file di origine risulta cambiato nel frattempo, e resta al suo posto",
    "un altro file ha preso il nome nel frattempo",
};

// This counts the entries but cannot see their order. An enumerator added after kRimozioneOrigine
// needs its phrase in the table and its name here, or TestoCausa would index past the end.
static_assert(std::size(kFasi) ==
              static_cast<std::size_t>(TFase::kRimozioneOrigine) + 1);
static_assert(std::size(kRifiuti) ==
              static_cast<std::size_t>(TRifiuto::kNomeOccupato) + 1);

// Writes |testo| in |pagina|, then CR LF, to the standard error of
// |terminale|.
void ScriviRigaErrore(TTerminale* terminale, const TTesto& testo,
                      TPaginaCodice pagina) {
  // Goes past the console's buffer: lines still waiting there appear after this one unless Svuota
  // ran first.
  terminale->ScriviErrore(InPaginaCodice(testo, pagina));
  terminale->ScriviErrore(kFineRiga);
}

// Writes |inizio|, then each of |voci| within |prima| and |dopo|,
// separated by ", ", then "." and CR LF, in code page 850.
void ScriviElenco(TTerminale* terminale, std::string_view inizio,
                  const std::vector<TTesto>& voci, std::string_view prima,
                  std::string_view dopo) {
  // With the items x and y and |prima| "-", the line ends in "-x, -y."; an empty list would leave
  // just |inizio| and the full stop.
  TTesto riga = TestoUtf8(inizio);
  for (std::size_t i = 0; i < voci.size(); ++i) {
    if (i > 0) riga += TestoUtf8(", ");
    riga += TestoUtf8(prima) + voci[i] + TestoUtf8(dopo);
  }
  riga += TCarattere('.');
  ScriviRigaErrore(terminale, riga, TPaginaCodice::k850);
}

// clang-format off
constexpr const char* kUsage[] = {
    "Tolbex - Tolbex ",
    "Programma abbinato al software Quarvelo  www.quarvelo.example",
    "",
    " Tolbex [-n] [-d[dd][mm][yyyy][hh][nn]] [-c] [-s] <nome file da rinominare>",
    "",
    " Rinomia il file indicato nel modo indicato dalle opzioni:",
    "  -n   = Aggiunge un numero progressivo. ",
    "         esempio: questo.txt  ->   questo_001.txt ",
    "  -d   = Aggiunge la parte della data o ora indicata. ",
    "         ES: \"-dyyyymmdd\" crea:  questo.txt  ->   questo_20070831.txt ",
    "         ES: \"-dddhhnn\"   crea:  questo.txt  ->   questo_311655.txt ",
    "         ES: \"-dddd\"   crea:  questo.txt  ->   questo_lun.txt ",
    "  -c   = Esegue una copia del file invece che rinominarlo. ",
    "  -s   = Se il file di destinazione esiste allora lo sovrascrive. ",
    "",
};
// clang-format on

// The pieces around the name, in UTF-8, indexed by TMessaggio.
struct TTestoMessaggio {
  const char* prima;
  const char* dopo;
};
// TMessaggio starts at 1, so a blank entry fills index 0. A new message goes at the same position
// in both the enum and this table.
constexpr TTestoMessaggio kMessaggi[] = {
    {"", ""},
    {"Errore: Nome file non indicato.", ""},
    {"Errore: \"", "\" non trovato o non accessibile."},
    {"Errore: Le opzioni indicate creano lo stesso file\"", "\"."},
    {"Errore: Il file da creare \"", "\" esiste gi\u00e0."},
    {"Copiato file origine in \"", "\"."},
    {"Errore durante la copia in \"", "\"."},
    {"Rinominato file origine in \"", "\"."},
    {"Errore durante la rinomina in \"", "\"."},
};

// Passes its own address as the error's position, so every failed line reports the same place,
// whichever caller wrote it.
[[noreturn]] void SollevaErroreIO(int codice) {
  throw EInOutError(codice, IndirizzoDi(&SollevaErroreIO));
}

}  // namespace

// TConsole ---

void TConsole::ScriviRiga(const TTesto& testo, bool svuota) {
  ScriviRigaDiByte(InPaginaCodice(testo, TPaginaCodice::kAnsi), svuota);
}

void TConsole::ScriviRigaOem(const TTesto& testo, bool svuota) {
  ScriviRigaDiByte(TestoOem(testo), svuota);
}

void TConsole::ScriviRigaDiByte(std::string_view byte, bool svuota) {
  Scrivi(byte);
  Scrivi(kFineRiga);
  if (svuota && svuota_a_fine_riga_ && errore_ == 0) ScriviBuffer();
  // The I/O check.
  if (errore_ != 0) {
    int codice = errore_;
    // Cleared before the throw: RiportaErrore calls Svuota next, and a code left here would be
    // taken for a second failure and reported in place of the original one.
    errore_ = 0;
    SollevaErroreIO(codice);
  }
}

void TConsole::Scrivi(std::string_view byte) {
  // The code stays set until the check at the end of the line, so after a failed text its CR LF is
  // dropped too.
  if (errore_ != 0) return;  // the line has failed already
  // The output is opened by the first write, not by the constructor. If that fails, aperta_ stays
  // false and a later line tries again.
  if (!aperta_) {
    TTipoUscita tipo = terminale_->ApriUscita();
    if (tipo == TTipoUscita::kNonAperta) {
      errore_ = kCodiceNonAperta;
      return;
    }
    aperta_ = true;
    svuota_a_fine_riga_ = tipo == TTipoUscita::kDispositivo;
  }
  while (!byte.empty()) {
    // There is always room for at least one byte here, because a full buffer is emptied at once
    // below. With 102 bytes waiting and 200 arriving, 26 complete the first block, 128 make the
    // second and 46 stay.
    std::size_t parte = std::min(byte.size(), kDimensioneBuffer - pieno_);
    byte.copy(buffer_ + pieno_, parte);
    pieno_ += parte;
    byte.remove_prefix(parte);
    if (pieno_ == kDimensioneBuffer) {
      ScriviBuffer();
      if (errore_ != 0) return;  // the rest of this write is dropped
    }
  }
}

void TConsole::ScriviBuffer() {
  // Nothing waiting means no system call, so Svuota is harmless on an output that was never
  // opened.
  if (pieno_ == 0) return;
  int codice = terminale_->ScriviUscita(std::string_view(buffer_, pieno_));
  pieno_ = 0;  // emptied whether or not the system took the bytes
  if (codice != 0) errore_ = codice;
}

// Never raises, unlike the line methods, so it can be called while an error is being reported.
// Reading the code also clears it: a second call returns 0 unless a new write fails.
int TConsole::Svuota() {
  ScriviBuffer();
  int codice = errore_;
  errore_ = 0;
  return codice;
}

// Lines and messages ---

std::string TestoOem(const TTesto& testo) {
  return InPaginaCodice(testo, TPaginaCodice::k850);
}

void ScriviUsage(TConsole* console) {
  for (const char* riga : kUsage) console->ScriviRiga(TestoUtf8(riga));
}

void ScriviMessaggio(TConsole* console, TMessaggio messaggio,
                     const TTesto& nome) {
  const TTestoMessaggio& testo = kMessaggi[static_cast<int>(messaggio)];
  if (messaggio == TMessaggio::kNomeMancante) {
    console->ScriviRiga(TestoUtf8(testo.prima), false);
    return;
  }
  // The pieces are joined before the conversion, so the name and the accented letter of kEsisteGia
  // end up in the same code page.
  console->ScriviRigaOem(TestoUtf8(testo.prima) + nome + TestoUtf8(testo.dopo),
                         false);
}

// The error report ---

TTesto TestoRapporto(const Exception& e, const TTesto& modulo,
                     std::uint32_t posizione) {
  // Eight digits and the terminating NUL: a 32-bit position never needs more, and 0xABCD is padded
  // to 0000ABCD.
  char cifre[9];
  static_cast<void>(std::snprintf(cifre, sizeof cifre, "%08X",
                                  static_cast<unsigned>(posizione)));
  std::string messaggio = e.Messaggio();
  // The test for empty comes first because back() on an empty string is undefined.
  if (!messaggio.empty() && messaggio.back() != '.') messaggio += '.';
  return TestoUtf8(std::string("Exception ") + e.NomeClasse() + " in module ") +
         modulo +
         TestoUtf8(std::string(" at ") + cifre + ".\r\n" + messaggio + "\r\n");
}

void ScriviRimasto(TTerminale* terminale, const TTesto& nome) {
  ScriviElenco(terminale, "I dati del vecchio file sono rimasti in ", {nome},
               "\"", "\"");
}

TTesto TestoCausa(const TCausa& causa) {
  // A refusal wins over the system's code, which is then not looked at; the null entry at index 0
  // is what selects TestoDelSistema.
  const char* rifiuto = kRifiuti[static_cast<int>(causa.rifiuto)];
  TTesto riga = TestoUtf8(std::string("Errore ") +
                          kFasi[static_cast<int>(causa.fase)] + ": ");
  riga +=
      rifiuto != nullptr ? TestoUtf8(rifiuto) : TestoDelSistema(causa.codice);
  // Added without looking at the text before it, so the phrases in kRifiuti carry no full stop of
  // their own.
  riga += TCarattere('.');
  return riga;
}

void ScriviCausa(TTerminale* terminale, const TCausa& causa) {
  ScriviRigaErrore(terminale, TestoCausa(causa), TPaginaCodice::kOemSistema);
}

void ScriviNomiIgnorati(TTerminale* terminale,
                        const std::vector<TTesto>& nomi) {
  ScriviElenco(terminale,
               nomi.size() == 1 ? "Conta solo l'ultimo nome; ignorato: "
                                : "Conta solo l'ultimo nome; ignorati: ",
               nomi, "\"", "\"");
}

void ScriviOpzioniIgnote(TTerminale* terminale,
                         const std::vector<TTesto>& opzioni) {
  ScriviElenco(terminale,
               opzioni.size() == 1 ? "Opzione sconosciuta, ignorata: "
                                   : "Opzioni sconosciute, ignorate: ",
               opzioni, "-", "");
}

void ScriviOpzioniUnite(TTerminale* terminale,
                        const std::vector<TTesto>& opzioni) {
  ScriviElenco(terminale,
               opzioni.size() == 1
                   ? "Opzione non unibile, letta solo per la prima lettera: "
                   : "Opzioni non unibili, lette solo per la prima lettera: ",
               opzioni, "-", "");
}

void RiportaErrore(TConsole* console, const Exception& e) {
  auto scrivi = [console](const Exception& errore) {
    ScriviRigaErrore(console->terminale(),
                     TestoRapporto(errore, NomeMostrabile(NomeProgramma()),
                                   PosizioneNelProgramma(errore.Indirizzo())),
                     TPaginaCodice::kOemSistema);
  };
  // Flushing first puts the lines already written ahead of the report. If |e| came from a failed
  // line, the buffer is empty and the code cleared, so this returns 0 and |e| itself is reported.
  int codice = console->Svuota();
  if (codice != 0) {
    // |e| is not shown in this case; the position given is that of this function, where the
    // write-out failed.
    scrivi(EInOutError(codice, IndirizzoDi(&RiportaErrore)));
  } else {
    scrivi(e);
  }
}

}  // namespace tolbex
