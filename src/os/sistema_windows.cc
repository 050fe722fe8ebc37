// Copyright 2026 The tolbex developers.

#define _CRT_RAND_S  // rand_s, from the system's random source
#include <stdlib.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/processo.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// The process's ANSI code page, read once at start-up.
UINT g_pagina_ansi = CP_ACP;

// Writes all of |dati| to |handle|. Returns 0 or the system's error code.
int ScriviTutto(HANDLE handle, std::string_view dati) {
  while (!dati.empty()) {
    DWORD scritti = 0;
    if (!WriteFile(handle, dati.data(), static_cast<DWORD>(dati.size()),
                   &scritti, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    dati.remove_prefix(scritti);
  }
  return 0;
}

// A new empty file in the folder of |nome|, with a hidden name of the
// tool's: ".tolbex-" and six random letters and digits; or the empty text.
// Unlike GetTempFileNameW, it takes folders past MAX_PATH.
TTesto TemporaneoAccanto(const TTesto& nome) {
  static constexpr std::wstring_view kSegni =
      L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const TTesto cartella = nome.substr(0, InizioNome(nome));
  constexpr int kTentativi = 100;
  for (int i = 0; i < kTentativi; ++i) {
    TTesto prova = cartella + L".tolbex-";
    for (int j = 0; j < 6; ++j) {
      unsigned int casuale = 0;
      if (rand_s(&casuale) != 0) return TTesto();
      prova.push_back(kSegni[casuale % kSegni.size()]);
    }
    HANDLE file = CreateFileW(prova.c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return prova;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return TTesto();
}

// True when |errore| says that the target's name is taken.
bool Occupato(DWORD errore) {
  return errore == ERROR_FILE_EXISTS || errore == ERROR_ALREADY_EXISTS;
}

// Moves |da| over |a|, replacing it, in one step on one volume.
bool Rimpiazza(const TTesto& da, const TTesto& a) {
  return MoveFileExW(da.c_str(), a.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// Puts the data of the file |nome| on stable storage, before it stands in
// for another. FlushFileBuffers asks for write access, which a read-only
// copy (CopyFileW keeps the attribute) is given for the while.
bool Durevole(const TTesto& nome) {
  const DWORD attributi = GetFileAttributesW(nome.c_str());
  const bool sola_lettura = attributi != INVALID_FILE_ATTRIBUTES &&
                            (attributi & FILE_ATTRIBUTE_READONLY) != 0;
  if (sola_lettura) {
    SetFileAttributesW(
        nome.c_str(), attributi & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  HANDLE file = CreateFileW(nome.c_str(), GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool fatto =
      file != INVALID_HANDLE_VALUE && FlushFileBuffers(file) != 0;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (sola_lettura) SetFileAttributesW(nome.c_str(), attributi);
  return fatto;
}

// The volume and file index of what |nome| leads to, links followed.
bool Identita(const TTesto& nome, BY_HANDLE_FILE_INFORMATION* info) {
  // No access asked: any file can be looked at, even one held open.
  HANDLE file = CreateFileW(
      nome.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool letta = GetFileInformationByHandle(file, info) != 0;
  CloseHandle(file);
  return letta;
}

class SistemaWindows final : public TSistema {
 public:
  TTipoUscita ApriUscita() override {
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE) return TTipoUscita::kNonAperta;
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

  bool EsisteFile(const TTesto& nome) override {
    DWORD attributi = GetFileAttributesW(nome.c_str());
    if (attributi == INVALID_FILE_ATTRIBUTES) {
      DWORD errore = GetLastError();
      if (errore == ERROR_FILE_NOT_FOUND || errore == ERROR_PATH_NOT_FOUND ||
          errore == ERROR_INVALID_NAME) {
        return false;
      }
      // Access denied, a file held open, ...: the folder's listing decides.
      WIN32_FIND_DATAW dati;
      HANDLE ricerca = FindFirstFileW(nome.c_str(), &dati);
      if (ricerca == INVALID_HANDLE_VALUE) return false;
      FindClose(ricerca);
      return (dati.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
    if ((attributi & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      if ((attributi & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
      // A link counts only when what it leads to can be opened.
      HANDLE file = CreateFileW(nome.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
      }
      return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    return (attributi & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  // Across volumes MoveFileExW copies, then deletes the source: write
  // through, the copy is on the disk before the source goes.
  bool Sposta(const TTesto& origine, TTesto* destinazione,
              const TAltroNome& altro) override {
    while (!MoveFileExW(origine.c_str(), destinazione->c_str(),
                        MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
      if (!Occupato(GetLastError()) || !altro || !altro(destinazione)) {
        return false;
      }
    }
    return true;
  }

  // CopyFileW refuses a taken name before it copies anything, so trying
  // the next name copies the data once all the same.
  bool Copia(const TTesto& origine, TTesto* destinazione,
             const TAltroNome& altro) override {
    while (!CopyFileW(origine.c_str(), destinazione->c_str(), TRUE)) {
      if (!Occupato(GetLastError()) || !altro || !altro(destinazione)) {
        return false;
      }
    }
    return true;
  }

  bool Sostituisci(const TTesto& origine, const TTesto& destinazione,
                   bool copia) override {
    if (!copia) {
      if (MoveFileExW(origine.c_str(), destinazione.c_str(),
                      MOVEFILE_REPLACE_EXISTING)) {
        return true;
      }
      if (GetLastError() != ERROR_NOT_SAME_DEVICE) return false;
    }
    // A complete copy beside the target, on the disk, moved over it in one
    // step.
    TTesto nuovo = TemporaneoAccanto(destinazione);
    if (nuovo.empty()) return false;
    if (!CopyFileW(origine.c_str(), nuovo.c_str(), FALSE) || !Durevole(nuovo)) {
      DeleteFileW(nuovo.c_str());
      return false;
    }
    if (copia) {
      if (Rimpiazza(nuovo, destinazione)) return true;
      DeleteFileW(nuovo.c_str());
      return false;
    }
    // A move across volumes: the old target stays aside until the source
    // is gone, and comes back should the source stay.
    TTesto vecchio = TemporaneoAccanto(destinazione);
    if (vecchio.empty() || !Rimpiazza(destinazione, vecchio)) {
      DeleteFileW(vecchio.c_str());
      DeleteFileW(nuovo.c_str());
      return false;
    }
    if (!Rimpiazza(nuovo, destinazione)) {
      Rimpiazza(vecchio, destinazione);
      DeleteFileW(nuovo.c_str());
      return false;
    }
    if (DeleteFileW(origine.c_str())) {
      DeleteFileW(vecchio.c_str());
      return true;
    }
    Rimpiazza(vecchio, destinazione);  // the copy goes
    return false;
  }

  bool StessoFile(const TTesto& a, const TTesto& b) override {
    BY_HANDLE_FILE_INFORMATION info_a, info_b;
    return Identita(a, &info_a) && Identita(b, &info_b) &&
           info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
           info_a.nFileIndexHigh == info_b.nFileIndexHigh &&
           info_a.nFileIndexLow == info_b.nFileIndexLow;
  }

  std::uint64_t Nanosecondi() override {
    LARGE_INTEGER adesso, frequenza;
    QueryPerformanceCounter(&adesso);
    QueryPerformanceFrequency(&frequenza);
    const auto f = static_cast<std::uint64_t>(frequenza.QuadPart);
    const auto t = static_cast<std::uint64_t>(adesso.QuadPart);
    return t / f * 1'000'000'000u + t % f * 1'000'000'000u / f;
  }

  bool LeggiMomentoLocale(TMomentoLocale* momento) override {
    SYSTEMTIME adesso;
    GetLocalTime(&adesso);
    momento->anno = adesso.wYear;
    momento->mese = adesso.wMonth;
    momento->giorno = adesso.wDay;
    momento->ora = adesso.wHour;
    momento->minuto = adesso.wMinute;
    momento->secondo = adesso.wSecond;
    momento->millisecondo = adesso.wMilliseconds;
    return true;
  }

 private:
  HANDLE uscita_ = INVALID_HANDLE_VALUE;
};

}  // namespace

TTesto TestoUtf8(std::string_view utf8) {
  if (utf8.empty()) return TTesto();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                              static_cast<int>(utf8.size()), nullptr, 0);
  TTesto testo(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      testo.data(), n);
  return testo;
}

std::u16string InUtf16(const TTesto& testo) {
  return std::u16string(testo.begin(), testo.end());
}

TTesto DaUtf16(std::u16string_view testo) {
  return TTesto(testo.begin(), testo.end());
}

TSistema& SistemaReale() {
  static SistemaWindows sistema;
  return sistema;
}

void PreparaProcesso() { g_pagina_ansi = GetACP(); }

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

void ScriviErrore(std::string_view dati) {
  // Failure ignored: there is nowhere left to report it.
  ScriviTutto(GetStdHandle(STD_ERROR_HANDLE), dati);
}

}  // namespace tolbex
