// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// Windows' console events in the place of signals: Ctrl+C, Ctrl+Break, the
// console closed and the system shut down, steps, the progress line they
// clear.

#include "os/segnali_windows.h"

#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "os/regole_windows.h"

namespace tolbex {

namespace {

// The console's handler goes in at start-up and runs on a thread of its
// own, which the system starts for the event. The steps that must not be
// cut in half (a new file given its name, the old target set aside, the
// source removed and what undoes it) hold g_passo; the handler waits for
// the step under way, clears the progress line and ends the process with
// the status the default handler gives, STATUS_CONTROL_C_EXIT. It ends it
// by TerminateProcess, which waits for no lock of the system's: ExitProcess
// from this thread would wait for the loader's lock, which the main thread
// may hold while it waits for the console's, which the system holds for
// this thread while the handler runs. A new file still marked for deletion
// goes with the process's handles. Steps nest on the tool's one thread
// (g_passi); the progress line takes g_passo too, so it is never drawn
// within a step, where it would wait for itself.

SRWLOCK g_passo = SRWLOCK_INIT;

// How many steps are under way on the tool's thread; the handler's thread
// never touches it.
int g_passi = 0;

// How many characters the line of MostraRiga covers; 0 when none shows.
std::atomic<std::size_t> g_riga{0};

BOOL WINAPI AllaFine(DWORD evento) {
  // Handled, and the run goes on: the default handler would end it.
  if (!EventoTermina(evento)) return TRUE;
  AcquireSRWLockExclusive(&g_passo);  // never given back
  if (g_riga.load() > 0) ScriviRiga(std::wstring_view());
  TerminateProcess(GetCurrentProcess(),
                   static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

}  // namespace

void PreparaEventi() { SetConsoleCtrlHandler(AllaFine, TRUE); }

void IniziaPassoWindows() {
  if (g_passi++ == 0) AcquireSRWLockExclusive(&g_passo);
}

void FinisciPassoWindows() {
  if (--g_passi == 0) ReleaseSRWLockExclusive(&g_passo);
}

bool PassoInCorso() { return g_passi > 0; }

bool ScriviRiga(std::wstring_view riga) {
  const std::size_t prima = g_riga.load();
  std::wstring dati = L"\r";
  dati += riga;
  if (prima > riga.size()) dati.append(prima - riga.size(), L' ');
  dati += L'\r';
  DWORD scritti = 0;
  if (!WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), dati.data(),
                     static_cast<DWORD>(dati.size()), &scritti, nullptr) ||
      scritti != dati.size()) {
    return false;
  }
  g_riga.store(riga.size());
  return true;
}

bool RigaMostrata() { return g_riga.load() > 0; }

}  // namespace tolbex
