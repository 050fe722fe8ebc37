// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "frontend/avanzamento.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "os/sistema.h"

namespace tolbex {

namespace {

// The first line after a second of copying, then one each quarter.
constexpr std::uint64_t kPrimaRiga = 1'000'000'000;
constexpr std::uint64_t kOgniRiga = 250'000'000;

// |byte| in the largest decimal unit that keeps it at 1 or more: "512 B",
// "1,5 kB", "480 MB", "1,0 GB"; one decimal below 10, cut, not rounded, so
// that it never reads more than there is.
std::string Misura(std::uint64_t byte) {
  static constexpr const char* kUnita[] = {"B",  "kB", "MB", "GB",
                                           "TB", "PB", "EB"};
  if (byte < 1000) return std::to_string(byte) + " B";
  std::size_t unita = 1;
  std::uint64_t base = 1000;
  while (byte / base >= 1000) {
    base *= 1000;
    ++unita;
  }
  const std::uint64_t decimi = byte / (base / 10);
  std::string testo = std::to_string(decimi / 10);
  if (decimi < 100) {
    testo += ',';
    testo += std::to_string(decimi % 10);
  }
  testo += ' ';
  testo += kUnita[unita];
  return testo;
}

// |secondi| as "18 s", "3 min 5 s", "2 h 10 min".
std::string Durata(std::uint64_t secondi) {
  std::string testo;
  if (secondi >= 3600) {
    testo += std::to_string(secondi / 3600);
    testo += " h ";
    testo += std::to_string(secondi % 3600 / 60);
    testo += " min";
    return testo;
  }
  if (secondi >= 60) {
    testo += std::to_string(secondi / 60);
    testo += " min ";
  }
  testo += std::to_string(secondi % 60);
  testo += " s";
  return testo;
}

}  // namespace

std::string RigaAvanzamento(std::uint64_t fatti, std::uint64_t totale,
                            std::uint64_t nanosecondi) {
  fatti = std::min(fatti, totale);
  const auto percento =
      totale == 0 ? 100
                  : static_cast<int>(100.0L * static_cast<long double>(fatti) /
                                     static_cast<long double>(totale));
  std::string riga = "Copia: ";
  riga += std::to_string(percento);
  riga += "% (";
  riga += Misura(fatti);
  riga += " di ";
  riga += Misura(totale);
  riga += ')';
  const long double al_secondo =
      nanosecondi == 0 ? 0
                       : static_cast<long double>(fatti) * 1e9L /
                             static_cast<long double>(nanosecondi);
  if (al_secondo >= 1) {
    const auto resto = static_cast<long double>(totale - fatti);
    riga += ", ";
    riga += Misura(static_cast<std::uint64_t>(al_secondo));
    riga += "/s, ";
    // To the nearest second, but never 0 before the end; past thirty
    // million years, thirty million years.
    const auto secondi = static_cast<std::uint64_t>(
        std::min(std::round(resto / al_secondo), 1e15L));
    riga += Durata(resto > 0 ? std::max<std::uint64_t>(secondi, 1) : 0);
  }
  return riga;
}

std::string RigaAttesaDisco(std::uint64_t totale) {
  std::string riga = "Copia: 100% (";
  riga += Misura(totale);
  riga += " di ";
  riga += Misura(totale);
  riga += "), scrittura sul disco";
  return riga;
}

std::string RigaPerLarghezza(std::string riga, int larghezza) {
  const auto posto = static_cast<std::size_t>(std::max(larghezza - 1, 0));
  if (riga.size() <= posto) return riga;
  // The parts begin with " (" and ", "; a decimal comma has no space
  // after it.
  std::size_t fine = 0;
  for (std::size_t i = 0; i + 1 < riga.size() && i <= posto; ++i) {
    if ((riga[i] == ' ' && riga[i + 1] == '(') ||
        (riga[i] == ',' && riga[i + 1] == ' ')) {
      fine = i;
    }
  }
  riga.resize(fine);
  return riga;
}

void TAvanzamentoConsole::Avanza(std::uint64_t fatti, std::uint64_t totale) {
  if (stato_ == TStato::kSpenta) return;
  const std::uint64_t adesso = orologio_->Nanosecondi();
  if (!iniziata_) {
    iniziata_ = true;
    inizio_ = adesso;
    prossima_ = adesso + kPrimaRiga;
  }
  totale_ = totale;
  if (adesso < prossima_) return;
  prossima_ = adesso + kOgniRiga;
  Mostra(RigaAvanzamento(fatti, totale, adesso - inizio_));
}

void TAvanzamentoConsole::AttesaDisco() {
  if (stato_ == TStato::kSpenta || !iniziata_) return;
  // Shown only where a line shows or is due: the wait itself cannot be
  // watched, as the system does not come back before it ends.
  if (stato_ == TStato::kMostrata ||
      orologio_->Nanosecondi() - inizio_ >= kPrimaRiga) {
    Mostra(RigaAttesaDisco(totale_));
  }
}

void TAvanzamentoConsole::Chiudi() {
  if (stato_ == TStato::kMostrata) terminale_->MostraRiga(std::string());
  stato_ = TStato::kSpenta;
}

void TAvanzamentoConsole::Mostra(std::string riga) {
  // Asked each time: the terminal may have been resized.
  const int larghezza = terminale_->LarghezzaTerminale();
  if (larghezza <= 0) {
    Chiudi();
    return;
  }
  riga = RigaPerLarghezza(std::move(riga), larghezza);
  if (!terminale_->MostraRiga(riga)) {
    stato_ = TStato::kSpenta;
    return;
  }
  stato_ = riga.empty() ? TStato::kNascosta : TStato::kMostrata;
}

}  // namespace tolbex
