// Copyright 2026 The tolbex developers.

#define _CRT_RAND_S  // rand_s, from the system's random source
#include <stdlib.h>
#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/nascosti.h"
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
  TerminateProcess(GetCurrentProcess(),
                   static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

void IniziaPassoWindows() {
  if (g_passi++ == 0) AcquireSRWLockExclusive(&g_passo);
}

void FinisciPassoWindows() {
  if (--g_passi == 0) ReleaseSRWLockExclusive(&g_passo);
}

// True when |errore| says that the target's name is taken.
bool Occupato(DWORD errore) {
  return errore == ERROR_FILE_EXISTS || errore == ERROR_ALREADY_EXISTS;
}

// Gives the open |file| the name |nome|, replacing what has it only when
// |sostituendo|. The handle needs DELETE access.
bool RinominaFile(HANDLE file, const TTesto& nome, bool sostituendo) {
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

}  // namespace

bool LeggiCasuali(unsigned char* dati, std::size_t quanti) {
  for (std::size_t i = 0; i < quanti; ++i) {
    unsigned int casuale = 0;
    if (rand_s(&casuale) != 0) return false;
    dati[i] = static_cast<unsigned char>(casuale);
  }
  return true;
}

namespace {

// The folder of |nome|, with its separator: where hidden names beside it
// are made (CreaNascosto).
TTesto CartellaConSeparatore(const TTesto& nome) {
  return nome.substr(0, InizioNome(nome));
}

// Who the open |file| is: the 128-bit file identifier where the file
// system gives one (NTFS, ReFS), else the 64-bit one of the older call.
bool LeggiIdentita(HANDLE file, TImpronta* impronta) {
  *impronta = TImpronta();
  FILE_ID_INFO id;
  if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
    impronta->volume = id.VolumeSerialNumber;
    std::memcpy(impronta->file, id.FileId.Identifier,
                sizeof id.FileId.Identifier);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  impronta->volume = info.dwVolumeSerialNumber;
  impronta->file[0] = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 |
                      info.nFileIndexLow;
  return true;
}

// How the open |file| stands: who it is, its size, when it last changed.
bool LeggiImpronta(HANDLE file, TImpronta* impronta) {
  FILE_BASIC_INFO info;
  LARGE_INTEGER dimensione;
  if (!LeggiIdentita(file, impronta) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info) ||
      !GetFileSizeEx(file, &dimensione)) {
    return false;
  }
  impronta->dimensione = static_cast<std::uint64_t>(dimensione.QuadPart);
  impronta->cambiamento = info.ChangeTime.QuadPart;
  return true;
}

// Who |nome| leads to, links followed.
bool IdentitaDi(const TTesto& nome, TImpronta* impronta) {
  // No access asked: any file can be looked at, even one held open.
  HANDLE file = CreateFileW(
      nome.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool letta = LeggiIdentita(file, impronta);
  CloseHandle(file);
  return letta;
}

// Copies the data of the open |da| to the open |a|, up to |totale| bytes:
// a read that finds the end sooner ends the copy there. Tells
// |avanzamento|, when not null, how far it is.
bool CopiaDati(HANDLE da, HANDLE a, std::uint64_t totale,
               TAvanzamento* avanzamento) {
  auto resto = totale;
  if (avanzamento != nullptr) avanzamento->Avanza(0, totale);
  constexpr DWORD kBlocco = 1 << 20;
  std::vector<char> blocco(kBlocco);
  while (resto > 0) {
    const DWORD volere = resto < kBlocco ? static_cast<DWORD>(resto) : kBlocco;
    DWORD letti = 0;
    if (!ReadFile(da, blocco.data(), volere, &letti, nullptr)) return false;
    if (letti == 0) break;
    DWORD scritti = 0;
    if (!WriteFile(a, blocco.data(), letti, &scritti, nullptr) ||
        scritti != letti) {
      return false;
    }
    resto -= letti;
    if (avanzamento != nullptr) avanzamento->Avanza(totale - resto, totale);
  }
  return true;
}

// A named data stream of a file: its name, ":Zone.Identifier:$DATA" say,
// and its size.
struct TFlusso {
  TTesto nome;
  std::uint64_t dimensione;
};

// The named data streams of |nome|, which a copy carries as the system's
// own copy carries them: none where the system lists none (a file system
// without streams, and Wine, which has none).
std::vector<TFlusso> FlussiNominati(const TTesto& nome) {
  std::vector<TFlusso> flussi;
  WIN32_FIND_STREAM_DATA dati;
  HANDLE ricerca =
      FindFirstStreamW(nome.c_str(), FindStreamInfoStandard, &dati, 0);
  if (ricerca == INVALID_HANDLE_VALUE) return flussi;
  do {
    const std::wstring_view flusso = dati.cStreamName;
    if (flusso != L"::$DATA") {
      flussi.push_back(TFlusso{TTesto(flusso), static_cast<std::uint64_t>(
                                                   dati.StreamSize.QuadPart)});
    }
  } while (FindNextStreamW(ricerca, &dati));
  FindClose(ricerca);
  return flussi;
}

// The system's own calls for a file's extended attributes.
extern "C" NTSTATUS NTAPI NtQueryEaFile(HANDLE file, PIO_STATUS_BLOCK stato,
                                        PVOID attributi, ULONG dimensione,
                                        BOOLEAN uno_solo, PVOID elenco,
                                        ULONG lunghezza_elenco, PULONG indice,
                                        BOOLEAN da_capo);
extern "C" NTSTATUS NTAPI NtSetEaFile(HANDLE file, PIO_STATUS_BLOCK stato,
                                      PVOID attributi, ULONG dimensione);

// Gives the open |nuovo| the extended attributes of the open |sorgente|, as
// far as the file systems allow: those that cannot be set are left behind,
// as the system's own copy leaves them. None where the system shows none
// (Wine).
void CopiaAttributiEstesi(HANDLE sorgente, HANDLE nuovo) {
  constexpr auto kFileEaInformation = static_cast<FILE_INFORMATION_CLASS>(7);
  IO_STATUS_BLOCK stato;
  ULONG dimensione = 0;  // FILE_EA_INFORMATION
  if (NtQueryInformationFile(sorgente, &stato, &dimensione, sizeof dimensione,
                             kFileEaInformation) != 0 ||
      dimensione == 0) {
    return;
  }
  // A file's attributes take 64 KiB at most, somewhat more once aligned.
  std::vector<unsigned char> attributi(std::size_t{1} << 17);
  if (NtQueryEaFile(sorgente, &stato, attributi.data(),
                    static_cast<ULONG>(attributi.size()), FALSE, nullptr, 0,
                    nullptr, TRUE) != 0) {
    return;
  }
  static_cast<void>(NtSetEaFile(nuovo, &stato, attributi.data(),
                                static_cast<ULONG>(stato.Information)));
}

// A source open for reading, with what a copy takes from it: its times,
// attributes and size (not its volume's serial number, which Wine asks a
// service of its own for: only a move needs it, for its print). Shared with
// writers, as the system's own copy shares it: a log being written can be
// copied.
class TOrigine {
 public:
  explicit TOrigine(const TTesto& nome)
      : file_(CreateFileW(
            nome.c_str(), GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
  bool Impronta(TImpronta* impronta) const {
    return LeggiImpronta(file_, impronta);
  }

  // Writes the data of the source, up to the size it had when opened, to
  // |file|, telling |avanzamento| (when not null) how far it is.
  bool CopiaIn(HANDLE file, TAvanzamento* avanzamento) {
    return CopiaDati(file_, file,
                     static_cast<std::uint64_t>(dimensione_.QuadPart),
                     avanzamento);
  }

  HANDLE handle() const { return file_; }

  void Chiudi() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  FILE_BASIC_INFO info_ = {};
  LARGE_INTEGER dimensione_ = {};
};

// The old target of a replacement, set aside, open.
class TVecchioWindows final : public TVecchioBersaglio {
 public:
  TVecchioWindows(HANDLE file, TTesto nome, TNuovoFile* nuovo)
      : file_(file), nome_(std::move(nome)), nuovo_(nuovo) {}
  ~TVecchioWindows() override { CloseHandle(file_); }

  // The new file goes first: its name cannot be replaced while it is open.
  void Rimetti() override {
    nuovo_->Togli();
    RinominaFile(file_, nome_, false);
  }

  // Read-only or not.
  void Elimina() override {
    if (ScriviAttributi(file_, FILE_BASIC_INFO{})) {
      SegnaDaCancellare(file_, true);
    }
  }

 private:
  HANDLE file_;
  TTesto nome_;        // its own name
  TNuovoFile* nuovo_;  // the file that took its name
};

// A new file in the folder of a name, under a hidden name of the tool's,
// open for writing and marked for deletion: should the run end before it is
// named, by an error, a Ctrl+C or a kill, the system removes it. What it
// keeps of its source: a copy the data, attributes and modification time; a
// move its creation and access times too. The read-only attribute waits for
// Finisci, as a file that has it cannot be removed again.
class TNuovoFileWindows final : public TNuovoFile {
 public:
  // |flussi|, the source's named streams, are made on the new file before
  // it is marked: a file marked for deletion opens no more.
  TNuovoFileWindows(TTesto origine, const TTesto& accanto, bool spostamento,
                    std::vector<TFlusso> flussi)
      : origine_(std::move(origine)), spostamento_(spostamento) {
    const TTesto nome = tolbex::CreaNascosto(
        CartellaConSeparatore(accanto), [this](const TTesto& n) {
          file_ = CreateFileW(n.c_str(),
                              GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES |
                                  FILE_WRITE_ATTRIBUTES,
                              0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
          if (file_ != INVALID_HANDLE_VALUE) return TEsito::kFatto;
          return GetLastError() == ERROR_FILE_EXISTS ? TEsito::kOccupato
                                                     : TEsito::kFallito;
        });
    if (file_ == INVALID_HANDLE_VALUE) return;
    // Where the file system holds no streams, they are left behind, as the
    // system's own copy leaves them.
    for (TFlusso& flusso : flussi) {
      HANDLE aperto =
          CreateFileW((nome + flusso.nome).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (aperto != INVALID_HANDLE_VALUE) {
        flussi_.emplace_back(std::move(flusso), aperto);
      }
    }
    // Where the mark cannot be set, nothing could remove the file after a
    // kill: it is not written.
    if (!SegnaDaCancellare(file_, true)) Chiudi();
  }
  ~TNuovoFileWindows() override { Chiudi(); }

  // Made when it is opened, marked for deletion.
  bool Creato() const override { return file_ != INVALID_HANDLE_VALUE; }
  bool CreaNascosto() override { return false; }

  // The data, the named streams, the extended attributes, the times and
  // attributes.
  bool Riempi(TAvanzamento* avanzamento) override {
    TOrigine sorgente(origine_);
    if (!sorgente.aperta() || file_ == INVALID_HANDLE_VALUE) return false;
    const FILE_BASIC_INFO& info = sorgente.info();
    FILE_BASIC_INFO copia = {};
    if (spostamento_) {
      copia.CreationTime = info.CreationTime;
      copia.LastAccessTime = info.LastAccessTime;
    }
    copia.LastWriteTime = info.LastWriteTime;
    copia.FileAttributes = info.FileAttributes & kAttributiCopiati &
                           ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    attributi_ = info.FileAttributes;
    if ((spostamento_ && !sorgente.Impronta(&impronta_)) ||
        !sorgente.CopiaIn(file_, avanzamento) || !ScriviFlussi(origine_)) {
      return false;
    }
    CopiaAttributiEstesi(sorgente.handle(), file_);
    return ScriviAttributi(file_, copia);
  }

  bool Durevole() override { return FlushFileBuffers(file_) != 0; }

  // It has its hidden name, and keeps its handle, through which it is
  // renamed.
  bool Nascondi() override { return true; }

  // A name that replaces nothing is given while the file is still marked
  // for deletion, and the mark taken back after, where the system allows
  // it (Wine does): a kill in between takes the new file away, named, and
  // nothing is left under a hidden name. Where it does not (a file system
  // that refuses to rename a file marked for deletion): kInPiuPassi, and
  // the name is reserved and replaced. For a name that replaces a file,
  // which a kill must not leave free, the mark goes first, and a kill
  // between these two calls leaves the whole file under its hidden name.
  TEsito Nomina(const TTesto& nome, bool sostituendo) override {
    if (!sostituendo) {
      if (RinominaFile(file_, nome, false)) {
        if (SegnaDaCancellare(file_, false)) return TEsito::kFatto;
        // Still marked, it would go with its handle: the name is let go.
        Chiudi();
        return TEsito::kFallito;
      }
      const DWORD errore = GetLastError();
      if (errore == ERROR_ACCESS_DENIED) return TEsito::kInPiuPassi;
      return Occupato(errore) ? TEsito::kOccupato : TEsito::kFallito;
    }
    if (!SegnaDaCancellare(file_, false)) return TEsito::kFallito;
    if (RinominaFile(file_, nome, true)) return TEsito::kFatto;
    SegnaDaCancellare(file_, true);
    return TEsito::kFallito;
  }

  bool NomeDurevole() override { return FlushFileBuffers(file_) != 0; }

  // Windows can neither swap two names nor rename over a file held open.
  TEsito Scambia(const TTesto& /*nome*/,
                 std::unique_ptr<TVecchioBersaglio>* /*vecchio*/) override {
    return TEsito::kInPiuPassi;
  }

  // Through the old target's handle (the link itself, if it is one): it
  // stays open, ready to be put back or removed.
  TEsito MettiDaParte(const TTesto& nome,
                      std::unique_ptr<TVecchioBersaglio>* vecchio) override {
    HANDLE file = CreateFileW(
        nome.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      // Gone: nothing to set aside.
      return GetLastError() == ERROR_FILE_NOT_FOUND ? TEsito::kFatto
                                                    : TEsito::kFallito;
    }
    auto da_parte = std::make_unique<TVecchioWindows>(file, nome, this);
    if (tolbex::CreaNascosto(CartellaConSeparatore(nome), [file](
                                                              const TTesto& n) {
          if (RinominaFile(file, n, false)) return TEsito::kFatto;
          return Occupato(GetLastError()) ? TEsito::kOccupato
                                          : TEsito::kFallito;
        }).empty()) {
      return TEsito::kFallito;
    }
    *vecchio = std::move(da_parte);
    return TEsito::kFatto;
  }

  // Through its handle: no other file that took the name meanwhile can be
  // hit.
  void Togli() override {
    if (SegnaDaCancellare(file_, true)) Chiudi();
  }

  void Finisci() override {
    if ((attributi_ & FILE_ATTRIBUTE_READONLY) == 0) return;
    FILE_BASIC_INFO copia = {};
    copia.FileAttributes = attributi_ & kAttributiCopiati;
    ScriviAttributi(file_, copia);
  }

  const TImpronta& Origine() const override { return impronta_; }

 private:
  // Copies each named stream of |origine| made on the new file, and lets
  // it go.
  bool ScriviFlussi(const TTesto& origine) {
    bool scritti = true;
    for (auto& [flusso, aperto] : flussi_) {
      HANDLE sorgente = CreateFileW(
          (origine + flusso.nome).c_str(), GENERIC_READ,
          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
      scritti = scritti && sorgente != INVALID_HANDLE_VALUE &&
                CopiaDati(sorgente, aperto, flusso.dimensione, nullptr);
      if (sorgente != INVALID_HANDLE_VALUE) CloseHandle(sorgente);
      CloseHandle(aperto);
    }
    flussi_.clear();
    return scritti;
  }

  void Chiudi() {
    for (auto& [flusso, aperto] : flussi_) CloseHandle(aperto);
    flussi_.clear();
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

  const TTesto origine_;
  const bool spostamento_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::vector<std::pair<TFlusso, HANDLE>> flussi_;  // made, not yet written
  DWORD attributi_ = 0;                             // the source's
  TImpronta impronta_;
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

  TEsito Rinomina(const TTesto& origine, const TTesto& nome,
                  bool sostituendo) override {
    if (MoveFileExW(origine.c_str(), nome.c_str(),
                    sostituendo ? MOVEFILE_REPLACE_EXISTING : 0)) {
      return TEsito::kFatto;
    }
    const DWORD errore = GetLastError();
    if (!sostituendo && Occupato(errore)) return TEsito::kOccupato;
    if (errore != ERROR_NOT_SAME_DEVICE) return TEsito::kFallito;
    const DWORD attributi = GetFileAttributesW(origine.c_str());
    if (attributi == INVALID_FILE_ATTRIBUTES ||
        (attributi & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      return TEsito::kAltroVolume;
    }
    // A link: the system's own copy moves it as a link.
    if (MoveFileExW(origine.c_str(), nome.c_str(),
                    (sostituendo ? MOVEFILE_REPLACE_EXISTING : 0) |
                        MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
      return TEsito::kFatto;
    }
    return !sostituendo && Occupato(GetLastError()) ? TEsito::kOccupato
                                                    : TEsito::kFallito;
  }

  TEsito Riserva(const TTesto& nome) override {
    HANDLE file = CreateFileW(nome.c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return TEsito::kFatto;
    }
    return Occupato(GetLastError()) ? TEsito::kOccupato : TEsito::kFallito;
  }

  void TogliRiserva(const TTesto& nome) override { DeleteFileW(nome.c_str()); }

  std::unique_ptr<TNuovoFile> NuovoFile(const TTesto& origine,
                                        const TTesto& destinazione,
                                        TScopo scopo) override {
    auto nuovo = std::make_unique<TNuovoFileWindows>(
        origine, destinazione, scopo == TScopo::kSpostamento,
        FlussiNominati(origine));
    if (!nuovo->Creato()) return nullptr;
    return nuovo;
  }

  // Opened for deletion, sharing with readers only: while it is looked at
  // and marked, no one can write to it, and it is not removed while
  // someone holds it open for writing. The link itself, if it is one.
  bool RimuoviSeIntatto(const TTesto& nome,
                        const TImpronta& impronta) override {
    HANDLE file =
        CreateFileW(nome.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    TImpronta adesso;
    const bool tolto = LeggiImpronta(file, &adesso) && adesso == impronta &&
                       SegnaDaCancellare(file, true);
    CloseHandle(file);
    return tolto;
  }

  void IniziaPasso() override { IniziaPassoWindows(); }
  void FinisciPasso() override { FinisciPassoWindows(); }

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
    assert(g_passi == 0);
    if (riga.empty() && g_riga.load() == 0) return true;
    TPasso passo(this);  // Ctrl+C clears the line, after this
    return ScriviRiga(std::wstring(riga.begin(), riga.end()));
  }

  bool StessoFile(const TTesto& a, const TTesto& b) override {
    TImpronta id_a, id_b;
    return IdentitaDi(a, &id_a) && IdentitaDi(b, &id_b) && id_a == id_b;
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

void PreparaProcesso() {
  g_pagina_ansi = GetACP();
  // From the start: an interruption at any instant ends the run as the
  // tool ends it, never by the system's default (under Wine, exit code 0).
  SetConsoleCtrlHandler(AllaFine, TRUE);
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
