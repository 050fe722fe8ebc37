// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "os/testo.h"

#include <cstddef>

namespace tolbex {

std::size_t InizioNome(TVistaTesto nome) {
  const std::size_t separatore = nome.find_last_of(kSeparatoriCartella);
  return separatore == TVistaTesto::npos ? 0 : separatore + 1;
}

TTesto CartellaDi(TVistaTesto nome) {
  std::size_t fine = InizioNome(nome);
  if (fine == 0) return TTesto();
  // The separator goes, unless it is all that names the folder: the root,
  // or (Windows) a drive's, written as it stands (C:\) or in the form
  // that is taken as written (\\?\C:\), where "\\?\C:" would be no folder.
  const bool radice = fine == 1 || nome[fine - 1] == ':' ||
                      (fine >= 3 && nome[fine - 2] == ':');
  if (!radice) --fine;
  return TTesto(nome.substr(0, fine));
}

TVistaTesto UltimaParteWindows(TVistaTesto nome) {
  const TVistaTesto parte = nome.substr(InizioNome(nome));
  constexpr TCarattere kLetterale[] = {'\\', '\\', '?', '\\', 0};
  if (nome.starts_with(kLetterale)) return parte;
  constexpr TCarattere kFinali[] = {'.', ' ', 0};
  const std::size_t fine = parte.find_last_not_of(kFinali);
  return fine == TVistaTesto::npos ? parte : parte.substr(0, fine + 1);
}

}  // namespace tolbex
