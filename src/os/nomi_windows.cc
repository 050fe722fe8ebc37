// Copyright 2026 The tolbex developers.
//
// Names on Windows: a file renamed or marked for deletion through its
// handle, the folder of hidden names, the random bytes they are drawn from.

// The C run-time's own switch for rand_s, from the system's random source.
#define _CRT_RAND_S  // NOLINT: the run-time's name, reserved to it
#include "os/nomi_windows.h"

#include <stdlib.h>
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "os/nascosti.h"
#include "os/testo.h"

namespace tolbex {

bool Occupato(DWORD errore) {
  return errore == ERROR_FILE_EXISTS || errore == ERROR_ALREADY_EXISTS;
}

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

bool SegnaDaCancellare(HANDLE file, bool cancellare) {
  FILE_DISPOSITION_INFO info;
  info.DeleteFile = cancellare ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &info,
                                    sizeof info) != 0;
}

TTesto CartellaConSeparatore(const TTesto& nome) {
  return nome.substr(0, InizioNome(nome));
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
