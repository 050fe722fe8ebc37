// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The signals on Linux that end a run: what they undo first, holding them
// back during a step, the terminal's foreground.

#include "os/segnali_linux.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string_view>

namespace tolbex {

namespace {

// The signals whose default action ends the process, but for those that
// only a fault of the process itself raises (SIGSEGV, SIGBUS, ...), SIGPIPE
// and SIGXFSZ, which the run ignores, and the real-time ones, added below. A
// named temporary must not outlive them.
constexpr int kSegnaliDiFine[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                  SIGIO,   SIGPWR,  SIGSTKFLT};

// Calls |fai| with each of those signals, the real-time ones included.
template <typename Fai>
void PerOgniSegnaleDiFine(const Fai& fai) {
  for (int segnale : kSegnaliDiFine) fai(segnale);
  for (int segnale = SIGRTMIN; segnale <= SIGRTMAX; ++segnale) fai(segnale);
}

// Those signals, as a set.
sigset_t SegnaliDiFine() {
  sigset_t segnali;
  sigemptyset(&segnali);
  PerOgniSegnaleDiFine(
      [&segnali](int segnale) { sigaddset(&segnali, segnale); });
  return segnali;
}

// The named temporary that such a signal removes before the process ends,
// in the folder g_cartella; null when there is none.
std::atomic<const char*> g_da_togliere{nullptr};
std::atomic<int> g_cartella{-1};

// Whether a line of the progress shows, which such a signal clears.
std::atomic<bool> g_riga{false};

// How many holds are under way, and the mask the outermost found. One
// thread holds them; the handlers never touch them.
int g_trattenuti = 0;
sigset_t g_maschera_prima;

// Moves to the start of the line and clears it.
constexpr std::string_view kCancellaRiga = "\r\033[K";

extern "C" void TogliTemporaneo(int segnale) {
  const char* nome = g_da_togliere.load();
  if (nome != nullptr) unlinkat(g_cartella.load(), nome, 0);
  if (g_riga.load() && InPrimoPiano()) {
    static_cast<void>(
        write(STDERR_FILENO, kCancellaRiga.data(), kCancellaRiga.size()));
  }
  // Then the signal's own action, which ends the process once this returns.
  static_cast<void>(signal(segnale, SIG_DFL));
  static_cast<void>(raise(segnale));
}

}  // namespace

void PreparaSegnali() {
  static bool preparati = false;
  if (preparati) return;
  preparati = true;
  // One call a signal: the handler goes in, and the one before comes back
  // where it was not the default; the signals held back meanwhile.
  TrattieniSegnali();
  struct sigaction azione = {};
  azione.sa_handler = TogliTemporaneo;
  azione.sa_mask = SegnaliDiFine();
  PerOgniSegnaleDiFine([&azione](int segnale) {
    struct sigaction prima;
    if (sigaction(segnale, &azione, &prima) == 0 &&
        prima.sa_handler != SIG_DFL) {
      sigaction(segnale, &prima, nullptr);
    }
  });
  RilasciaSegnali();
}

void TemporaneoDaTogliere(int cartella, const char* nome) {
  // The name goes first, and comes last: a signal between the two finds
  // none, or the one it belongs with.
  g_da_togliere.store(nullptr);
  if (nome == nullptr) return;
  g_cartella.store(cartella);
  g_da_togliere.store(nome);
}

bool InPrimoPiano() {
  // As git asks it: a terminal whose foreground cannot be asked (not the
  // process's controlling one) counts as in the foreground.
  const pid_t gruppo = tcgetpgrp(STDERR_FILENO);
  return gruppo < 0 || gruppo == getpgrp();
}

void RigaMostrata(bool mostrata) { g_riga.store(mostrata); }

void TrattieniSegnali() {
  if (g_trattenuti++ > 0) return;
  const sigset_t segnali = SegnaliDiFine();
  sigprocmask(SIG_BLOCK, &segnali, &g_maschera_prima);
}

void RilasciaSegnali() {
  if (--g_trattenuti > 0) return;
  sigprocmask(SIG_SETMASK, &g_maschera_prima, nullptr);
}

bool SegnaliTrattenutiOra() { return g_trattenuti > 0; }

}  // namespace tolbex
