// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The terminal on Linux (TTerminale): standard output, standard error and
// the line drawn there.

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <memory>
#include <string>
#include <string_view>

#include "os/processo_linux.h"
#include "os/segnali_linux.h"
#include "os/terminale.h"

namespace tolbex {

namespace {

class TerminaleLinux final : public TTerminale {
 public:
  TTipoUscita ApriUscita() override {
    struct stat st;
    if (StandardChiuso(STDOUT_FILENO) || fstat(STDOUT_FILENO, &st) != 0) {
      return TTipoUscita::kNonAperta;
    }
    return S_ISCHR(st.st_mode) ? TTipoUscita::kDispositivo
                               : TTipoUscita::kAltro;
  }

  int ScriviUscita(std::string_view dati) override {
    return ScriviTutto(STDOUT_FILENO, dati);
  }

  void ScriviErrore(std::string_view dati) override {
    ScriviTutto(STDERR_FILENO, dati);  // a failure is nowhere to be told
  }

  int LarghezzaTerminale() override {
    winsize finestra;
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &finestra) != 0) return 0;
    // A terminal that does not know its size (a pseudo-terminal nobody
    // sized) is taken to have the usual 80 columns.
    return finestra.ws_col > 0 ? finestra.ws_col : 80;
  }

  // "\r", the line, and an erase to the end of the line, on descriptor 2;
  // only while the run is in the terminal's foreground, asked anew each
  // time (a job can be sent to the background and back): a background job
  // that writes to its terminal draws over the prompt, or is stopped.
  bool MostraRiga(std::string_view riga) override {
    assert(!SegnaliTrattenutiOra());
    if (riga.empty() && !riga_) return true;
    if (!InPrimoPiano()) return true;
    // A signal that ends the run clears the line; so it must be caught.
    PreparaSegnali();
    std::string dati = "\r";
    dati += riga;
    dati += "\033[K";
    if (ScriviTutto(STDERR_FILENO, dati) != 0) return false;
    riga_ = !riga.empty();
    RigaMostrata(riga_);
    return true;
  }

 private:
  bool riga_ = false;  // whether a line of MostraRiga shows
};

}  // namespace

std::unique_ptr<TTerminale> TerminaleReale() {
  return std::make_unique<TerminaleLinux>();
}

}  // namespace tolbex
