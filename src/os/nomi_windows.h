// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_NOMI_WINDOWS_H_
#define TOLBEX_OS_NOMI_WINDOWS_H_

#include <windows.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "os/regole_windows.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

// Names on Windows: the folders of a run, files opened relative to them, a
// file renamed, or marked for deletion, through its open handle.

// A name as the calls relative to a folder take it: the folder's handle,
// and its last part, a view into the text it was found in.
struct TPosto {
  HANDLE cartella = nullptr;  // null when the folder could not be opened
  std::wstring_view nome;
};

// The folders one run works in, each opened once: the first time a name in
// it comes, its path is opened, and every later call acts in the folder
// found then (a file opened relative to its handle, a rename that names it
// as its root), wherever the path leads by now. A folder whose path goes on
// from one opened already, by names that are neither "." nor "..", is
// opened from that one; Windows reads "." and ".." in the text, so a path
// with them is opened as it reads. Closed with the run.
class TCartelle {
 public:
  TCartelle() = default;
  TCartelle(const TCartelle&) = delete;
  TCartelle& operator=(const TCartelle&) = delete;
  ~TCartelle();

  // The folder |percorso| (the current folder for the empty path): its
  // handle, or null with the last error as its opening set it, then and
  // ever after.
  HANDLE Cartella(const TTesto& percorso);

  // Where |nome| is: its folder (CartellaDi) and its last part as Windows
  // reads it (UltimaParteWindows), a view into |nome|. On failure, the
  // folder null and the last error set: ERROR_INVALID_NAME for a name
  // that would name a stream (NomeConFlusso), which no call takes.
  TPosto Posto(const TTesto& nome);

  // Where |nome|, a name to be given to a file, is: as Posto, but a name
  // that Windows reads as a device's (NomeDiDispositivo) is no place
  // either, the last error ERROR_INVALID_NAME.
  TPosto PostoNuovo(const TTesto& nome);

 private:
  struct TVoce {
    TTesto percorso;
    HANDLE handle;  // null: could not be opened
    DWORD errore;   // what the opening said, then
  };
  std::vector<TVoce> voci_;
};

// |percorso| in the form that the calls that take a path reach it by, a
// full path of |limite| characters or more in its \\?\ form
// (PercorsoDaAprire).
TTesto PercorsoDaAprire(const TTesto& percorso, std::size_t limite);

// Opens |posto| relative to its folder, as CreateFileW opens a path:
// |accesso| (SYNCHRONIZE added), |condivisione|, |disposizione| (FILE_OPEN,
// FILE_CREATE) and the system's |opzioni| (FILE_OPEN_REPARSE_POINT,
// FILE_NON_DIRECTORY_FILE, ...), for synchronous reads and writes; a file
// it makes has |attributi|. The handle, or INVALID_HANDLE_VALUE with the
// last error set as CreateFileW sets it.
HANDLE ApriIn(const TPosto& posto, ACCESS_MASK accesso, ULONG condivisione,
              ULONG disposizione, ULONG opzioni,
              ULONG attributi = FILE_ATTRIBUTE_NORMAL);

// The attributes of |posto|, the link itself if it is one, as
// GetFileAttributesW gives them: INVALID_FILE_ATTRIBUTES, with the last
// error set, when it cannot tell.
DWORD AttributiDi(const TPosto& posto);

// The attributes its folder's listing shows for |posto|, which the folder's
// readers see even where the file itself cannot be looked at (access
// denied, a file held open): INVALID_FILE_ATTRIBUTES when it lists none.
DWORD AttributiElencati(const TPosto& posto);

// True when the open |file| (opened with FILE_OPEN_REPARSE_POINT) is a
// link: a reparse point whose tag stands for another name (EUnCollegamento).
bool Collegamento(HANDLE file);

// Calls |chiamata| (true when it succeeded; when not, the last error set)
// again while it fails for a moment's reason (AttesaPerRitentare), waiting
// between tries; the last error as the last try left it. Only for calls
// whose failure changes nothing.
template <typename TChiamata>
bool Ritentando(const TChiamata& chiamata) {
  for (int tentativo = 1;; ++tentativo) {
    if (chiamata()) return true;
    const DWORD errore = GetLastError();
    const int attesa = AttesaPerRitentare(errore, tentativo);
    if (attesa < 0) {
      SetLastError(errore);
      return false;
    }
    Sleep(static_cast<DWORD>(attesa));
  }
}

// ApriIn with FILE_OPEN, tried again while it fails for a moment's reason
// (Ritentando): an open that fails changes nothing.
HANDLE ApriEsistenteRitentando(const TPosto& posto, ACCESS_MASK accesso,
                               ULONG condivisione, ULONG opzioni);

// True when |errore| says that the target's name is taken.
bool Occupato(DWORD errore);

// Notes in |causa| that a call of |fase| failed with |errore|, by default
// the thread's last error.
void Annota(TRegistroCausa* causa, TFase fase, DWORD errore = GetLastError());

// Gives the open |file| the name |nome|, in the folder it holds, replacing
// what has it only when |sostituendo|. The handle needs DELETE access.
bool RinominaFile(HANDLE file, const TPosto& nome, bool sostituendo);

// Marks the open |file| to be deleted when its last handle closes, or takes
// the mark back. The handle needs DELETE access.
bool SegnaDaCancellare(HANDLE file, bool cancellare);

// Takes back the mark of SegnaDaCancellare(file, true), and asks whether
// it holds: true only when the system then says that the file is no longer
// to be deleted. Some file systems' drivers have said yes to the mark's
// removal and deleted the file on its close all the same.
bool MarchioTolto(HANDLE file);

}  // namespace tolbex

#endif  // TOLBEX_OS_NOMI_WINDOWS_H_
