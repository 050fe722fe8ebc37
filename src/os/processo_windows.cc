// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The process on Windows (processo.h): start-up, the command line, the code
// pages, the parts of the error report.

#include "os/processo_windows.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "os/processo.h"
#include "os/segnali_windows.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// The process's ANSI code page, read once at start-up.
UINT g_pagina_ansi = CP_ACP;

}  // namespace

int ScriviTutto(HANDLE handle, std::string_view dati) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return ERROR_INVALID_HANDLE;
  }
  while (!dati.empty()) {
    DWORD scritti = 0;
    if (!WriteFile(handle, dati.data(), static_cast<DWORD>(dati.size()),
                   &scritti, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    if (scritti == 0) return ERROR_WRITE_FAULT;
    dati.remove_prefix(scritti);
  }
  return 0;
}

void PreparaProcesso() {
  g_pagina_ansi = GetACP();
  // From the start: an interruption at any instant ends the run as the
  // tool ends it, never by the system's default (under Wine, exit code 0).
  PreparaEventi();
}

bool LeggiRigaComando(TTesto* riga) {
  *riga = GetCommandLineW();
  return true;
}

std::string InPaginaCodice(const TTesto& testo, TPaginaCodice pagina) {
  if (testo.empty()) return std::string();
  UINT codice = pagina == TPaginaCodice::kAnsi  ? g_pagina_ansi
                : pagina == TPaginaCodice::k850 ? 850
                                                : CP_OEMCP;
  int lunghezza = static_cast<int>(testo.size());
  int n = WideCharToMultiByte(codice, 0, testo.data(), lunghezza, nullptr, 0,
                              nullptr, nullptr);
  std::string risultato(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codice, 0, testo.data(), lunghezza, risultato.data(), n,
                      nullptr, nullptr);
  return risultato;
}

TTesto NomeMostrabile(const TTesto& nome) { return nome; }

bool CodiceAccessoNegato(int codice) { return codice == ERROR_ACCESS_DENIED; }

TTesto NomeProgramma() {
  TTesto percorso(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, percorso.data(),
                                 static_cast<DWORD>(percorso.size()));
    if (n == 0) return L"tolbex.exe";
    if (n < percorso.size()) {
      percorso.resize(n);
      break;
    }
    percorso.resize(percorso.size() * 2);
  }
  return percorso.substr(InizioNome(percorso));
}

std::uint32_t PosizioneNelProgramma(std::uintptr_t indirizzo) {
  return static_cast<std::uint32_t>(
      indirizzo - reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr)));
}

TTesto TestoDelSistema(int codice) {
  wchar_t* testo = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(codice), 0,
      reinterpret_cast<wchar_t*>(&testo), 0, nullptr);
  TTesto risultato = n > 0 ? TTesto(testo, n) : TTesto();
  LocalFree(testo);
  while (!risultato.empty() &&
         (risultato.back() == L'\r' || risultato.back() == L'\n' ||
          risultato.back() == L' ' || risultato.back() == L'.')) {
    risultato.pop_back();
  }
  if (risultato.empty()) risultato = L"errore " + std::to_wstring(codice);
  return risultato;
}

}  // namespace tolbex
