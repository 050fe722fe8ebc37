// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_FRONTEND_AVANZAMENTO_H_
#define TOLBEX_FRONTEND_AVANZAMENTO_H_

#include <cstdint>
#include <string>

#include "os/sistema.h"
#include "os/terminale.h"

namespace tolbex {

// The progress line of a copy, "Copia: 45% (480 MB di 1,0 GB), 31 MB/s,
// 18 s": how much of how much, the rate so far and the time left at that
// rate, after |nanosecondi| of copying. Sizes are decimal (1 kB = 1,000
// bytes), with one decimal below 10.
std::string RigaAvanzamento(std::uint64_t fatti, std::uint64_t totale,
                            std::uint64_t nanosecondi);

// The line while the data of a copy of |totale| bytes go to the disk.
std::string RigaAttesaDisco(std::uint64_t totale);

// |riga|, one of the two above, for a terminal |larghezza| columns wide:
// whole where it fits in one column less (a line as wide as the terminal
// would wrap at its last column), else cut where one of its parts ends
// (after the percentage, the sizes, the rate), else empty: never a number
// cut short.
std::string RigaPerLarghezza(std::string riga, int larghezza);

// Shows how far a copy is, on one line of standard error redrawn in place,
// only when standard error is a terminal and the copy has run for a second;
// then four times a second at most. Until then it only reads the steady
// clock (on Linux the vDSO serves it, with no system call): a run that ends
// sooner asks the system nothing else. After that second, where standard
// error is no terminal, it no longer listens. A terminal narrower than the
// line gets the line cut short; a write that fails ends the showing, not
// the copy.
class TAvanzamentoConsole final : public TAvanzamento {
 public:
  // Draws on |terminale|, timed by the steady clock of |orologio|.
  TAvanzamentoConsole(TTerminale* terminale, TSistema* orologio)
      : terminale_(terminale), orologio_(orologio) {}
  TAvanzamentoConsole(const TAvanzamentoConsole&) = delete;
  TAvanzamentoConsole& operator=(const TAvanzamentoConsole&) = delete;
  ~TAvanzamentoConsole() override { Chiudi(); }

  void Avanza(std::uint64_t fatti, std::uint64_t totale) override;
  void AttesaDisco() override;
  bool Ascolta() const override { return stato_ != TStato::kSpenta; }

  // Clears the line, if it shows; nothing is shown after.
  void Chiudi();

 private:
  enum class TStato { kNascosta, kMostrata, kSpenta };

  void Mostra(std::string riga);

  TTerminale* terminale_;
  TSistema* orologio_;
  TStato stato_ = TStato::kNascosta;
  bool iniziata_ = false;       // whether the copy has begun
  std::uint64_t inizio_ = 0;    // when it began
  std::uint64_t prossima_ = 0;  // when the line may be drawn again
  std::uint64_t totale_ = 0;    // its size
};

}  // namespace tolbex

#endif  // TOLBEX_FRONTEND_AVANZAMENTO_H_
