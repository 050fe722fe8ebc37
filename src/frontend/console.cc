// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "frontend/console.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "os/eccezioni.h"
#include "os/processo.h"
#include "os/testo.h"

namespace tolbex {

namespace {

constexpr std::string_view kFineRiga = "\r\n";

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
    errore_ = 0;
    SollevaErroreIO(codice);
  }
}

void TConsole::Scrivi(std::string_view byte) {
  if (errore_ != 0) return;  // the line has failed already
  if (!aperta_) {
    TTipoUscita tipo = sistema_->ApriUscita();
    if (tipo == TTipoUscita::kNonAperta) {
      errore_ = kCodiceNonAperta;
      return;
    }
    aperta_ = true;
    svuota_a_fine_riga_ = tipo == TTipoUscita::kDispositivo;
  }
  while (!byte.empty()) {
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
  if (pieno_ == 0) return;
  int codice = sistema_->ScriviUscita(std::string_view(buffer_, pieno_));
  pieno_ = 0;  // emptied whether or not the system took the bytes
  if (codice != 0) errore_ = codice;
}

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
  console->ScriviRigaOem(TestoUtf8(testo.prima) + nome + TestoUtf8(testo.dopo),
                         false);
}

// The error report ---

TTesto TestoRapporto(const Exception& e, const TTesto& modulo,
                     std::uint32_t posizione) {
  char cifre[9];
  static_cast<void>(std::snprintf(cifre, sizeof cifre, "%08X",
                                  static_cast<unsigned>(posizione)));
  std::string messaggio = e.Messaggio();
  if (!messaggio.empty() && messaggio.back() != '.') messaggio += '.';
  return TestoUtf8(std::string("Exception ") + e.NomeClasse() + " in module ") +
         modulo +
         TestoUtf8(std::string(" at ") + cifre + ".\r\n" + messaggio + "\r\n");
}

void ScriviRimasto(const TTesto& nome) {
  TTesto riga = TestoUtf8("I dati del vecchio file sono rimasti in \"");
  riga += nome;
  riga += TestoUtf8("\".");
  ScriviErrore(InPaginaCodice(riga, TPaginaCodice::kOem));
  ScriviErrore(kFineRiga);
}

void RiportaErrore(TConsole* console, const Exception& e) {
  auto scrivi = [](const Exception& errore) {
    TTesto rapporto = TestoRapporto(errore, NomeProgramma(),
                                    PosizioneNelProgramma(errore.Indirizzo()));
    ScriviErrore(InPaginaCodice(rapporto, TPaginaCodice::kOem));
    ScriviErrore(kFineRiga);
  };
  int codice = console->Svuota();
  if (codice != 0) {
    scrivi(EInOutError(codice, IndirizzoDi(&RiportaErrore)));
  } else {
    scrivi(e);
  }
}

}  // namespace tolbex
