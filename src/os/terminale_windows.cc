// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The terminal on Windows (TTerminale): standard output, standard error and
// the console's line.

#include <windows.h>

#include <cassert>
#include <memory>
#include <string>
#include <string_view>

#include "os/processo_windows.h"
#include "os/segnali_windows.h"
#include "os/terminale.h"

namespace tolbex {

namespace {

class TerminaleWindows final : public TTerminale {
 public:
  TTipoUscita ApriUscita() override {
    // A process started without standard output has a null handle there.
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
      return TTipoUscita::kNonAperta;
    }
    switch (GetFileType(handle)) {
      case FILE_TYPE_CHAR:
        uscita_ = handle;
        return TTipoUscita::kDispositivo;
      case FILE_TYPE_UNKNOWN:
        CloseHandle(handle);
        return TTipoUscita::kNonAperta;
      default:
        uscita_ = handle;
        return TTipoUscita::kAltro;
    }
  }

  int ScriviUscita(std::string_view dati) override {
    return ScriviTutto(uscita_, dati);
  }

  void ScriviErrore(std::string_view dati) override {
    // A failure is nowhere to be told.
    ScriviTutto(GetStdHandle(STD_ERROR_HANDLE), dati);
  }

  int LarghezzaTerminale() override {
    HANDLE errore = GetStdHandle(STD_ERROR_HANDLE);
    DWORD modo = 0;
    if (errore == nullptr || errore == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(errore, &modo)) {
      return 0;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(errore, &info)) return 80;
    return info.srWindow.Right - info.srWindow.Left + 1;
  }

  // Through the console's own calls, which show any character; the line
  // is covered with spaces, as not every console reads escape sequences.
  // Ctrl+C, which clears the line, waits for it.
  bool MostraRiga(std::string_view riga) override {
    assert(!PassoInCorso());
    if (riga.empty() && !RigaMostrata()) return true;
    IniziaPassoWindows();
    const bool scritta = ScriviRiga(std::wstring(riga.begin(), riga.end()));
    FinisciPassoWindows();
    return scritta;
  }

 private:
  HANDLE uscita_ = INVALID_HANDLE_VALUE;
};

}  // namespace

std::unique_ptr<TTerminale> TerminaleReale() {
  return std::make_unique<TerminaleWindows>();
}

}  // namespace tolbex
