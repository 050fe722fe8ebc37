// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// Names on Windows: the folders of a run, files opened and looked at
// relative to them, a file renamed or marked for deletion through its
// handle, the random bytes hidden names are drawn from.

// The C run-time's own switch for rand_s, from the system's random source.
#define _CRT_RAND_S  // NOLINT: the run-time's name, reserved to it
#include "os/nomi_windows.h"

#include <stdlib.h>
#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "os/nascosti.h"
#include "os/regole_windows.h"
#include "os/testo.h"

// The system's own call that lists a folder.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(
    HANDLE cartella, HANDLE evento, PIO_APC_ROUTINE apc, PVOID contesto,
    PIO_STATUS_BLOCK stato, PVOID voci, ULONG dimensione,
    FILE_INFORMATION_CLASS classe, BOOLEAN una_sola, PUNICODE_STRING maschera,
    BOOLEAN da_capo);

namespace tolbex {

HANDLE ApriEsistenteRitentando(const TPosto& posto, ACCESS_MASK accesso,
                               ULONG condivisione, ULONG opzioni) {
  HANDLE file = INVALID_HANDLE_VALUE;
  Ritentando([&] {
    file = ApriIn(posto, accesso, condivisione, FILE_OPEN, opzioni);
    return file != INVALID_HANDLE_VALUE;
  });
  return file;
}

void Annota(TRegistroCausa* causa, TFase fase, DWORD errore) {
  causa->Annota(fase, static_cast<int>(errore));
}

bool Occupato(DWORD errore) {
  return errore == ERROR_FILE_EXISTS || errore == ERROR_ALREADY_EXISTS;
}

bool Collegamento(HANDLE file) {
  FILE_ATTRIBUTE_TAG_INFO info;
  return GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info,
                                      sizeof info) &&
         (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         EUnCollegamento(info.ReparseTag);
}

namespace {

// |nome| as the system's calls take a name, in |*testo|. False, the last
// error set, for a name longer than such a text holds (32,767 characters),
// which would wrap round to a shorter name, another one.
bool NomeNt(std::wstring_view nome, UNICODE_STRING* testo) {
  constexpr std::size_t kMassimo = 0xFFFF / sizeof(wchar_t);
  if (nome.size() > kMassimo) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  testo->Buffer = const_cast<PWSTR>(nome.data());
  testo->Length = static_cast<USHORT>(nome.size() * sizeof(wchar_t));
  testo->MaximumLength = testo->Length;
  return true;
}

// False, with the last error as Win32 would set it, when |esito| failed.
bool Riuscito(NTSTATUS esito) {
  if (NT_SUCCESS(esito)) return true;
  SetLastError(RtlNtStatusToDosError(esito));
  return false;
}

// What |percorso| adds to the folder |base| it begins with: the text after
// it and the separators that follow.
std::wstring_view Resto(const TTesto& percorso, const TTesto& base) {
  std::wstring_view resto = percorso;
  resto.remove_prefix(base.size());
  while (!resto.empty() && (resto[0] == L'\\' || resto[0] == L'/')) {
    resto.remove_prefix(1);
  }
  return resto;
}

// The full path of |percorso|, or |percorso| should the system not give it.
TTesto Completo(const TTesto& percorso) {
  std::vector<wchar_t> completo(MAX_PATH);
  for (;;) {
    const DWORD n =
        GetFullPathNameW(percorso.c_str(), static_cast<DWORD>(completo.size()),
                         completo.data(), nullptr);
    if (n == 0) return percorso;
    if (n < completo.size()) return TTesto(completo.data(), n);
    completo.resize(n);
  }
}

// True when |resto|, a path below a folder, reads as it is written, so that
// the system's own calls can take it: parts split by backslashes, none of
// them empty, "." or "..", none ending with the dot or space that Windows
// drops.
bool SiLeggeComeScritto(std::wstring_view resto) {
  for (;;) {
    const std::size_t fine = resto.find(L'\\');
    const std::wstring_view parte = resto.substr(0, fine);
    if (parte.empty() || parte.find(L'/') != std::wstring_view::npos ||
        parte.back() == L'.' || parte.back() == L' ') {
      return false;
    }
    if (fine == std::wstring_view::npos) return true;
    resto.remove_prefix(fine + 1);
  }
}

}  // namespace

TTesto PercorsoDaAprire(const TTesto& percorso, std::size_t limite) {
  return PercorsoDaAprire(percorso, Completo(percorso), limite);
}

TCartelle::~TCartelle() {
  for (const TVoce& voce : voci_) {
    if (voce.handle != nullptr) CloseHandle(voce.handle);
  }
}

HANDLE TCartelle::Cartella(const TTesto& percorso) {
  const TVoce* base = nullptr;
  for (const TVoce& voce : voci_) {
    if (voce.percorso == percorso) {
      SetLastError(voce.errore);
      return voce.handle;
    }
    const TTesto& p = voce.percorso;
    const bool segue =
        !p.empty() && percorso.size() > p.size() &&
        percorso.compare(0, p.size(), p) == 0 &&
        (p.back() == L'\\' || p.back() == L'/' || percorso[p.size()] == L'\\' ||
         percorso[p.size()] == L'/');
    if (voce.handle != nullptr && segue &&
        SiLeggeComeScritto(Resto(percorso, p)) &&
        (base == nullptr || p.size() > base->percorso.size())) {
      base = &voce;
    }
  }
  // Passed through, not listed: a folder the user may add files to but not
  // list (a drop box) is worked in too. Files are opened, looked at and
  // renamed relative to it, which takes no listing; a listing of one name
  // (AttributiElencati) opens a handle of its own.
  constexpr ACCESS_MASK kAccesso = FILE_TRAVERSE;
  constexpr ULONG kCondivisione =
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE handle = nullptr;
  if (base == nullptr) {
    // "C:" is the current folder of drive C, as "C:." says.
    TTesto aprire = percorso.empty() ? L"." : percorso;
    if (aprire.back() == L':') aprire += L'.';
    // At MAX_PATH (for a folder, 12 characters less) and past it, where
    // only the prefixed form reaches unless the system is told to take
    // long paths.
    aprire = PercorsoDaAprire(aprire, MAX_PATH - 12);
    handle = CreateFileW(aprire.c_str(), kAccesso | SYNCHRONIZE, kCondivisione,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
    if (handle == INVALID_HANDLE_VALUE) handle = nullptr;
  } else {
    handle = ApriIn(TPosto{base->handle, Resto(percorso, base->percorso)},
                    kAccesso, kCondivisione, FILE_OPEN,
                    FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT);
    if (handle == INVALID_HANDLE_VALUE) handle = nullptr;
  }
  const DWORD errore = handle == nullptr ? GetLastError() : 0;
  voci_.push_back({percorso, handle, errore});
  SetLastError(errore);
  return handle;
}

TPosto TCartelle::Posto(const TTesto& nome) {
  TPosto posto;
  posto.nome = UltimaParteWindows(nome);
  if (NomeConFlusso(nome)) {
    SetLastError(ERROR_INVALID_NAME);
    return posto;
  }
  posto.cartella = Cartella(CartellaDi(nome));
  return posto;
}

TPosto TCartelle::PostoNuovo(const TTesto& nome) {
  TPosto posto = Posto(nome);
  if (posto.cartella != nullptr && NomeDiDispositivo(posto.nome)) {
    posto.cartella = nullptr;
    SetLastError(ERROR_INVALID_NAME);
  }
  return posto;
}

HANDLE ApriIn(const TPosto& posto, ACCESS_MASK accesso, ULONG condivisione,
              ULONG disposizione, ULONG opzioni, ULONG attributi) {
  UNICODE_STRING nome;
  // The error kept, or set.
  if (posto.cartella == nullptr || !NomeNt(posto.nome, &nome)) {
    return INVALID_HANDLE_VALUE;
  }
  OBJECT_ATTRIBUTES oggetto;
  InitializeObjectAttributes(&oggetto, &nome, OBJ_CASE_INSENSITIVE,
                             posto.cartella, nullptr);
  IO_STATUS_BLOCK stato;
  HANDLE file = nullptr;
  if (!Riuscito(NtCreateFile(&file, accesso | SYNCHRONIZE, &oggetto, &stato,
                             nullptr, attributi, condivisione, disposizione,
                             opzioni | FILE_SYNCHRONOUS_IO_NONALERT, nullptr,
                             0))) {
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Through a handle that asks to read attributes only, which no sharing mode
// keeps out: NtQueryAttributesFile would do it in one call, but Wine looks
// there for the name in the current folder, whatever its root.
DWORD AttributiDi(const TPosto& posto) {
  HANDLE file =
      ApriIn(posto, FILE_READ_ATTRIBUTES,
             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
             FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT);
  if (file == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;
  FILE_BASIC_INFO info;
  const bool letti =
      GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info);
  const DWORD errore = GetLastError();
  CloseHandle(file);
  SetLastError(errore);
  return letti ? info.FileAttributes : INVALID_FILE_ATTRIBUTES;
}

DWORD AttributiElencati(const TPosto& posto) {
  UNICODE_STRING maschera;
  if (!NomeNt(posto.nome, &maschera)) return INVALID_FILE_ATTRIBUTES;
  // A handle of its own: the first listing of a handle fixes its mask.
  HANDLE cartella =
      ApriIn(TPosto{posto.cartella, L""}, FILE_LIST_DIRECTORY,
             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
             FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT);
  if (cartella == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;
  // One entry: its fixed part and a name as long as a name can be.
  constexpr auto kFileDirectoryInformation =
      static_cast<FILE_INFORMATION_CLASS>(1);
  alignas(FILE_DIRECTORY_INFORMATION) unsigned char
      voce[sizeof(FILE_DIRECTORY_INFORMATION) + 256 * sizeof(wchar_t)];
  IO_STATUS_BLOCK stato;
  const bool trovata = Riuscito(NtQueryDirectoryFile(
      cartella, nullptr, nullptr, nullptr, &stato, voce, sizeof voce,
      kFileDirectoryInformation, TRUE, &maschera, TRUE));
  CloseHandle(cartella);
  if (!trovata) return INVALID_FILE_ATTRIBUTES;
  return reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(voce)
      ->FileAttributes;
}

namespace {

// Renames |file| to |nome| by the information class |classe|, with
// |opzioni| (FileRenameInformationEx's flags) or |sostituendo|
// (FileRenameInformation's).
NTSTATUS Rinomina(HANDLE file, const TPosto& nome, bool sostituendo,
                  FILE_INFORMATION_CLASS classe, ULONG opzioni) {
  const std::size_t dimensione =
      sizeof(FILE_RENAME_INFORMATION) + nome.nome.size() * sizeof(wchar_t);
  std::vector<unsigned char> spazio(dimensione, 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(spazio.data());
  // FILE_RENAME_INFORMATION_EX puts its ULONG of flags where the older
  // structure has its BOOLEAN, padded to the same size.
  if (opzioni != 0) {
    std::memcpy(spazio.data(), &opzioni, sizeof opzioni);
  } else {
    info->ReplaceIfExists = sostituendo ? TRUE : FALSE;
  }
  info->RootDirectory = nome.cartella;
  info->FileNameLength = static_cast<ULONG>(nome.nome.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, nome.nome.data(),
              nome.nome.size() * sizeof(wchar_t));
  IO_STATUS_BLOCK stato;
  return NtSetInformationFile(file, &stato, info,
                              static_cast<ULONG>(dimensione), classe);
}

}  // namespace

// The system's own call, not SetFileInformationByHandle, which makes the
// name a full path of the current folder (Wine), whatever its root. A
// replacing rename asks first for POSIX semantics (Windows 10 1607 and
// later, NTFS): the old target's name goes even while others hold it open
// (the indexer, an antivirus, a preview), where the older call is refused.
// A read-only target is replaced by neither, and the attribute is looked
// at first, as Wine would replace it.
bool RinominaFile(HANDLE file, const TPosto& nome, bool sostituendo) {
  if (nome.cartella == nullptr) return false;  // error kept
  if (sostituendo) {
    const DWORD attributi = AttributiDi(nome);
    if (attributi != INVALID_FILE_ATTRIBUTES &&
        (attributi & FILE_ATTRIBUTE_READONLY) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    // FileRenameInformationEx, past the end of the headers' list of
    // classes: set as the number the system reads.
    FILE_INFORMATION_CLASS classe;
    constexpr ULONG kFileRenameInformationEx = 65;
    static_assert(sizeof classe == sizeof kFileRenameInformationEx);
    std::memcpy(&classe, &kFileRenameInformationEx, sizeof classe);
    constexpr ULONG kSostituisci = 0x1;  // FILE_RENAME_REPLACE_IF_EXISTS
    constexpr ULONG kPosix = 0x2;        // FILE_RENAME_POSIX_SEMANTICS
    const NTSTATUS esito =
        Rinomina(file, nome, true, classe, kSostituisci | kPosix);
    // Where the system or the file system does not know it, the older one.
    if (!ClasseIgnota(static_cast<std::uint32_t>(esito))) {
      return Riuscito(esito);
    }
  }
  return Riuscito(Rinomina(file, nome, sostituendo, FileRenameInformation, 0));
}

bool SegnaDaCancellare(HANDLE file, bool cancellare) {
  FILE_DISPOSITION_INFO info;
  info.DeleteFile = cancellare ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &info,
                                    sizeof info) != 0;
}

bool MarchioTolto(HANDLE file) {
  FILE_STANDARD_INFO info;
  return SegnaDaCancellare(file, false) &&
         GetFileInformationByHandleEx(file, FileStandardInfo, &info,
                                      sizeof info) &&
         !info.DeletePending;
}

bool LeggiCasuali(unsigned char* dati, std::size_t quanti) {
  for (std::size_t i = 0; i < quanti; ++i) {
    unsigned int casuale = 0;
    if (rand_s(&casuale) != 0) return false;
    dati[i] = static_cast<unsigned char>(casuale);
  }
  return true;
}

}  // namespace tolbex
