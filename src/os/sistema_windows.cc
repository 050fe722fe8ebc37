// Copyright 2026 The tolbex developers.

#define _CRT_RAND_S  // rand_s, from the system's random source
#include <stdlib.h>
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/processo.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// The process's ANSI code page, read once at start-up.
UINT g_pagina_ansi = CP_ACP;

// Writes all of |dati| to |handle|. Returns 0 or the system's error code; a
// write that takes nothing (a full non-blocking pipe) is a failure, not a
// reason to try for ever.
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

// --- Ctrl+C, Ctrl+Break and closing the console
//
// The console's handler runs on a thread of its own. The steps that must not
// be cut in half (a temporary given its name, the old target set aside, the
// source removed and what undoes it) hold g_passo; the handler waits for
// them, then ends the process as the default handler does. A temporary still
// marked for deletion goes with the process's handles, whatever ends it.

SRWLOCK g_passo = SRWLOCK_INIT;

// How many characters the line of MostraRiga covers; 0 when none shows.
std::atomic<std::size_t> g_riga{0};

// Writes |riga| to the console that standard error is, from the start of
// its line, spaces covering what is left of a longer line before it, and
// sets the cursor back to the start. False when it could not.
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

BOOL WINAPI AllaFine(DWORD /*evento*/) {
  AcquireSRWLockExclusive(&g_passo);  // never given back
  if (g_riga.load() > 0) ScriviRiga(std::wstring_view());
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

// Puts the handler in, once, before the first step that needs it.
void Custodisci() {
  static const bool messo = SetConsoleCtrlHandler(AllaFine, TRUE) != 0;
  (void)messo;
}

// Holds g_passo for its lifetime.
class TPasso {
 public:
  TPasso() { AcquireSRWLockExclusive(&g_passo); }
  ~TPasso() { ReleaseSRWLockExclusive(&g_passo); }
  TPasso(const TPasso&) = delete;
  TPasso& operator=(const TPasso&) = delete;
};

// True when |errore| says that the target's name is taken.
bool Occupato(DWORD errore) {
  return errore == ERROR_FILE_EXISTS || errore == ERROR_ALREADY_EXISTS;
}

// Gives the open |file| the name |nome|, replacing what has it only when
// |sostituendo|. The handle needs DELETE access.
bool Rinomina(HANDLE file, const TTesto& nome, bool sostituendo) {
  const std::size_t dimensione =
      sizeof(FILE_RENAME_INFO) + nome.size() * sizeof(wchar_t);
  std::vector<unsigned char> spazio(dimensione, 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(spazio.data());
  info->ReplaceIfExists = sostituendo ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nome.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, nome.data(), nome.size() * sizeof(wchar_t));
  return SetFileInformationByHandle(file, FileRenameInfo, info,
                                    static_cast<DWORD>(dimensione)) != 0;
}

// Marks the open |file| to be deleted when its last handle closes, or takes
// the mark back. The handle needs DELETE access.
bool SegnaDaCancellare(HANDLE file, bool cancellare) {
  FILE_DISPOSITION_INFO info;
  info.DeleteFile = cancellare ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &info,
                                    sizeof info) != 0;
}

// Sets the times and attributes |info| gives to the open |file|; a zero time
// is left as it is, and no attributes are the plain file's. The handle needs
// FILE_WRITE_ATTRIBUTES access.
bool ScriviAttributi(HANDLE file, FILE_BASIC_INFO info) {
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info) !=
         0;
}

// The attributes a copy takes over from its source.
constexpr DWORD kAttributiCopiati =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A hidden name of the tool's in the folder of |accanto|: ".tolbex-" and six
// random letters and digits; or the empty text.
TTesto NomeNascosto(const TTesto& accanto) {
  static constexpr std::wstring_view kSegni =
      L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  TTesto nome = accanto.substr(0, InizioNome(accanto)) + L".tolbex-";
  for (int j = 0; j < 6; ++j) {
    unsigned int casuale = 0;
    if (rand_s(&casuale) != 0) return TTesto();
    nome.push_back(kSegni[casuale % kSegni.size()]);
  }
  return nome;
}

// A new file in the folder of a name, under a hidden name of the tool's, open
// for writing and marked for deletion: should the run end before it is
// named, by an error, a Ctrl+C or a kill, the system removes it.
class TNuovoFile {
 public:
  explicit TNuovoFile(const TTesto& accanto) {
    constexpr int kTentativi = 100;
    for (int i = 0; i < kTentativi && file_ == INVALID_HANDLE_VALUE; ++i) {
      const TTesto prova = NomeNascosto(accanto);
      if (prova.empty()) return;
      file_ = CreateFileW(
          prova.c_str(),
          GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
          0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file_ == INVALID_HANDLE_VALUE &&
          GetLastError() != ERROR_FILE_EXISTS) {
        return;
      }
    }
    // Where the mark cannot be set, nothing could remove the file after a
    // kill: it is not written.
    if (file_ != INVALID_HANDLE_VALUE && !SegnaDaCancellare(file_, true)) {
      Chiudi();
    }
  }
  ~TNuovoFile() { Chiudi(); }
  TNuovoFile(const TNuovoFile&) = delete;
  TNuovoFile& operator=(const TNuovoFile&) = delete;

  bool aperto() const { return file_ != INVALID_HANDLE_VALUE; }
  HANDLE handle() const { return file_; }

  // Gives the file the name |nome|, replacing what has it only when
  // |sostituendo|, and keeps it. False, with GetLastError's code and the
  // file still marked, when the name cannot be given.
  // REQUIRES: g_passo held.
  bool Nomina(const TTesto& nome, bool sostituendo) {
    if (!SegnaDaCancellare(file_, false)) return false;
    if (Rinomina(file_, nome, sostituendo)) return true;
    const DWORD errore = GetLastError();
    SegnaDaCancellare(file_, true);
    SetLastError(errore);
    return false;
  }

  // Removes the named file again, through its handle: no other file that
  // took the name meanwhile can be hit.
  void Cancella() {
    if (SegnaDaCancellare(file_, true)) Chiudi();
  }

 private:
  void Chiudi() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// A source open for reading, with what a copy takes from it: its times,
// attributes and size (not its volume's serial number, which Wine asks a
// service of its own for).
class TOrigine {
 public:
  explicit TOrigine(const TTesto& nome)
      : file_(CreateFileW(nome.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {
    if (file_ != INVALID_HANDLE_VALUE &&
        (!GetFileInformationByHandleEx(file_, FileBasicInfo, &info_,
                                       sizeof info_) ||
         !GetFileSizeEx(file_, &dimensione_))) {
      Chiudi();
    }
  }
  ~TOrigine() { Chiudi(); }
  TOrigine(const TOrigine&) = delete;
  TOrigine& operator=(const TOrigine&) = delete;

  bool aperta() const { return file_ != INVALID_HANDLE_VALUE; }
  const FILE_BASIC_INFO& info() const { return info_; }

  // Writes the data of the source, up to the size it had when opened, to
  // |file|; a source that shrank meanwhile ends the copy where it ends.
  // Tells |avanzamento|, when not null, how far it is.
  bool CopiaIn(HANDLE file, TAvanzamento* avanzamento) {
    const auto totale = static_cast<std::uint64_t>(dimensione_.QuadPart);
    auto resto = totale;
    if (avanzamento != nullptr) avanzamento->Avanza(0, totale);
    constexpr DWORD kBlocco = 1 << 20;
    std::vector<char> blocco(kBlocco);
    while (resto > 0) {
      const DWORD volere =
          resto < kBlocco ? static_cast<DWORD>(resto) : kBlocco;
      DWORD letti = 0;
      if (!ReadFile(file_, blocco.data(), volere, &letti, nullptr)) {
        return false;
      }
      if (letti == 0) break;
      DWORD scritti = 0;
      if (!WriteFile(file, blocco.data(), letti, &scritti, nullptr) ||
          scritti != letti) {
        return false;
      }
      resto -= letti;
      if (avanzamento != nullptr) avanzamento->Avanza(totale - resto, totale);
    }
    return true;
  }

  void Chiudi() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  FILE_BASIC_INFO info_ = {};
  LARGE_INTEGER dimensione_ = {};
};

// What a new file keeps of its source: a copy its data, attributes and
// modification time; a move (|spostamento|) its creation and access times
// too. The read-only attribute waits for Finisci, as a file that has it
// cannot be removed again.
class TCopia {
 public:
  TCopia(const TTesto& origine, const TTesto& accanto, bool spostamento,
         TAvanzamento* avanzamento)
      : origine_(origine),
        nuovo_(accanto),
        spostamento_(spostamento),
        avanzamento_(avanzamento) {}

  // Writes the file complete. False on failure, with nothing left behind.
  bool Scrivi() {
    if (!origine_.aperta() || !nuovo_.aperto()) return false;
    const FILE_BASIC_INFO& info = origine_.info();
    FILE_BASIC_INFO copia = {};
    if (spostamento_) {
      copia.CreationTime = info.CreationTime;
      copia.LastAccessTime = info.LastAccessTime;
    }
    copia.LastWriteTime = info.LastWriteTime;
    copia.FileAttributes = info.FileAttributes & kAttributiCopiati &
                           ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (!origine_.CopiaIn(nuovo_.handle(), avanzamento_) ||
        !ScriviAttributi(nuovo_.handle(), copia)) {
      return false;
    }
    origine_.Chiudi();  // a move removes it next
    return true;
  }

  // Puts what was written on stable storage.
  bool Durevole() {
    if (avanzamento_ != nullptr) avanzamento_->AttesaDisco();
    return FlushFileBuffers(nuovo_.handle()) != 0;
  }

  // Gives the file the name |nome|, never replacing.
  TEsito Colloca(const TTesto& nome) {
    {
      TPasso passo;
      if (nuovo_.Nomina(nome, false)) return TEsito::kFatto;
    }
    return Occupato(GetLastError()) ? TEsito::kOccupato : TEsito::kFallito;
  }

  TNuovoFile& nuovo() { return nuovo_; }

  // Gives the file the read-only attribute of its source, if it had one.
  void Finisci() {
    const DWORD attributi = origine_.info().FileAttributes;
    if ((attributi & FILE_ATTRIBUTE_READONLY) == 0) return;
    FILE_BASIC_INFO copia = {};
    copia.FileAttributes = attributi & kAttributiCopiati;
    ScriviAttributi(nuovo_.handle(), copia);
  }

 private:
  TOrigine origine_;
  TNuovoFile nuovo_;
  bool spostamento_;
  TAvanzamento* avanzamento_;  // told how far the copy is; may be null
};

// Sets the open file |vecchio|, the target of a replacement, aside under a
// hidden name of the tool's beside |nome|, its name.
// REQUIRES: g_passo held.
bool MettiDaParte(HANDLE vecchio, const TTesto& nome) {
  for (int i = 0; i < 100; ++i) {
    const TTesto nascosto = NomeNascosto(nome);
    if (nascosto.empty()) return false;
    if (Rinomina(vecchio, nascosto, false)) return true;
    if (!Occupato(GetLastError())) return false;
  }
  return false;
}

// Removes the open file |vecchio|, read-only or not.
bool Elimina(HANDLE vecchio) {
  return ScriviAttributi(vecchio, FILE_BASIC_INFO{}) &&
         SegnaDaCancellare(vecchio, true);
}

// The volume serial number and file identifier of what |nome| leads to,
// links followed: the 128-bit ones where the file system gives them (NTFS,
// ReFS), else the 32- and 64-bit ones of the older call.
bool Identita(const TTesto& nome, FILE_ID_INFO* id) {
  // No access asked: any file can be looked at, even one held open.
  HANDLE file = CreateFileW(
      nome.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool letta = GetFileInformationByHandleEx(file, FileIdInfo, id, sizeof *id);
  BY_HANDLE_FILE_INFORMATION info;
  if (!letta && GetFileInformationByHandle(file, &info)) {
    letta = true;
    *id = FILE_ID_INFO{};
    id->VolumeSerialNumber = info.dwVolumeSerialNumber;
    const std::uint64_t indice = static_cast<std::uint64_t>(info.nFileIndexHigh)
                                     << 32 |
                                 info.nFileIndexLow;
    std::memcpy(id->FileId.Identifier, &indice, sizeof indice);
  }
  CloseHandle(file);
  return letta;
}

// A copy, made complete by Prepara.
class TCopiaWindows final : public TFileDaCollocare {
 public:
  TCopiaWindows(const TTesto& origine, const TTesto& destinazione,
                TAvanzamento* avanzamento)
      : copia_(origine, destinazione, false, avanzamento) {}

  bool Prepara() { return copia_.Scrivi(); }

  TEsito Colloca(const TTesto& nome) override {
    const TEsito esito = copia_.Colloca(nome);
    if (esito == TEsito::kFatto) copia_.Finisci();
    return esito;
  }

  bool Sostituisci(const TTesto& nome) override {
    if (!copia_.Durevole()) return false;
    {
      TPasso passo;
      if (!copia_.nuovo().Nomina(nome, true)) return false;
    }
    copia_.Finisci();
    return true;
  }

 private:
  TCopia copia_;
};

// A move: on one volume a rename; across volumes a copy, then the source
// removed, but for a link, which the system moves itself.
class TSpostamentoWindows final : public TFileDaCollocare {
 public:
  TSpostamentoWindows(const TTesto& origine, const TTesto& destinazione,
                      TAvanzamento* avanzamento)
      : origine_(origine), accanto_(destinazione), avanzamento_(avanzamento) {}

  TEsito Colloca(const TTesto& nome) override {
    while (copia_ == nullptr) {
      if (MoveFileExW(origine_.c_str(), nome.c_str(), modo_)) {
        return TEsito::kFatto;
      }
      const DWORD errore = GetLastError();
      if (Occupato(errore)) return TEsito::kOccupato;
      if (errore != ERROR_NOT_SAME_DEVICE || modo_ != 0) {
        return TEsito::kFallito;
      }
      const DWORD attributi = GetFileAttributesW(origine_.c_str());
      if (attributi != INVALID_FILE_ATTRIBUTES &&
          (attributi & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        modo_ = MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
      } else if (!PreparaAltrove()) {
        return TEsito::kFallito;
      }
    }
    return CollocaAltrove(nome);
  }

  bool Sostituisci(const TTesto& nome) override {
    if (MoveFileExW(origine_.c_str(), nome.c_str(),
                    MOVEFILE_REPLACE_EXISTING)) {
      return true;
    }
    if (GetLastError() != ERROR_NOT_SAME_DEVICE || !PreparaAltrove()) {
      return false;
    }
    // The old target stays aside until the source is gone, and comes back
    // should the source stay. The link itself, if the target is one.
    HANDLE vecchio = CreateFileW(
        nome.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (vecchio == INVALID_HANDLE_VALUE) return false;
    TNuovoFile& nuovo = copia_->nuovo();
    bool fatto = false;
    {
      TPasso passo;
      if (MettiDaParte(vecchio, nome)) {
        if (nuovo.Nomina(nome, false) && FlushFileBuffers(nuovo.handle()) &&
            DeleteFileW(origine_.c_str())) {
          Elimina(vecchio);
          fatto = true;
        } else {
          nuovo.Cancella();
          Rinomina(vecchio, nome, false);
        }
      }
    }
    CloseHandle(vecchio);
    if (fatto) copia_->Finisci();
    return fatto;
  }

 private:
  // The new file on the other volume: a complete copy, on stable storage.
  bool PreparaAltrove() {
    Custodisci();
    copia_ = std::make_unique<TCopia>(origine_, accanto_, true, avanzamento_);
    if (copia_->Scrivi() && copia_->Durevole()) return true;
    copia_.reset();
    return false;
  }

  // Gives the new file the name |nome|, on stable storage with its name,
  // then removes the source; should that fail (read-only, in use, no
  // right), the new file goes again and nothing has changed.
  TEsito CollocaAltrove(const TTesto& nome) {
    const TEsito esito = copia_->Colloca(nome);
    if (esito != TEsito::kFatto) return esito;
    {
      TPasso passo;
      // Not Durevole, which tells the progress line, drawn under this lock.
      if (!FlushFileBuffers(copia_->nuovo().handle()) ||
          !DeleteFileW(origine_.c_str())) {
        copia_->nuovo().Cancella();
        return TEsito::kFallito;
      }
    }
    copia_->Finisci();
    return TEsito::kFatto;
  }

  TTesto origine_;
  TTesto accanto_;                 // the name the new file is made beside
  TAvanzamento* avanzamento_;      // told how far a copy is; may be null
  DWORD modo_ = 0;                 // how MoveFileExW is asked to move
  std::unique_ptr<TCopia> copia_;  // the new file, across volumes
};

class SistemaWindows final : public TSistema {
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

  std::unique_ptr<TFileDaCollocare> PreparaCopia(
      const TTesto& origine, const TTesto& destinazione,
      TAvanzamento* avanzamento) override {
    Custodisci();
    auto copia =
        std::make_unique<TCopiaWindows>(origine, destinazione, avanzamento);
    if (!copia->Prepara()) return nullptr;
    return copia;
  }

  std::unique_ptr<TFileDaCollocare> PreparaSpostamento(
      const TTesto& origine, const TTesto& destinazione,
      TAvanzamento* avanzamento) override {
    return std::make_unique<TSpostamentoWindows>(origine, destinazione,
                                                 avanzamento);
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
  bool MostraRiga(std::string_view riga) override {
    if (riga.empty() && g_riga.load() == 0) return true;
    Custodisci();  // Ctrl+C clears the line
    TPasso passo;
    return ScriviRiga(std::wstring(riga.begin(), riga.end()));
  }

  bool StessoFile(const TTesto& a, const TTesto& b) override {
    FILE_ID_INFO id_a, id_b;
    return Identita(a, &id_a) && Identita(b, &id_b) &&
           id_a.VolumeSerialNumber == id_b.VolumeSerialNumber &&
           std::memcmp(id_a.FileId.Identifier, id_b.FileId.Identifier,
                       sizeof id_a.FileId.Identifier) == 0;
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
