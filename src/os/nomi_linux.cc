// Copyright 2026 The tolbex developers.

#include "os/nomi_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "os/segnali_linux.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// A name in |cartella| for a hidden file of the tool's. It may be taken.
std::string NomeNascosto(const std::string& cartella) {
  static constexpr std::string_view kSegni =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char casuali[6];
  if (getrandom(casuali, sizeof casuali, GRND_NONBLOCK) !=
      static_cast<ssize_t>(sizeof casuali)) {
    timespec adesso;
    clock_gettime(CLOCK_MONOTONIC, &adesso);
    auto misto = static_cast<std::uint64_t>(adesso.tv_nsec) ^
                 (static_cast<std::uint64_t>(getpid()) << 20);
    for (unsigned char& c : casuali) {
      c = static_cast<unsigned char>(misto >> 33);
      misto = misto * 6364136223846793005u + 1442695040888963407u;
    }
  }
  std::string nome = cartella + "/.tolbex-";
  for (unsigned char c : casuali) nome.push_back(kSegni[c % kSegni.size()]);
  return nome;
}

}  // namespace

std::string Cartella(const std::string& nome) {
  std::string cartella = CartellaDi(nome);
  return cartella.empty() ? "." : cartella;
}

bool CreaNascosto(const std::string& cartella, std::string* nome,
                  const std::function<bool(const char*)>& crea) {
  constexpr int kTentativi = 100;
  for (int i = 0; i < kTentativi; ++i) {
    *nome = NomeNascosto(cartella);
    if (crea(nome->c_str())) return true;
    if (errno != EEXIST) break;
  }
  nome->clear();
  return false;
}

bool TieneLeVoci(const std::string& cartella) {
  struct statx stx;
  if (statx(AT_FDCWD, cartella.c_str(), 0, 0, &stx) != 0) return false;
  constexpr std::uint64_t kFissa = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  return (stx.stx_attributes & stx.stx_attributes_mask & kFissa) != 0;
}

bool Durevole(int fd) { return fsync(fd) == 0 || errno == EINVAL; }

bool CartellaDurevole(const std::string& cartella) {
  const int fd = open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool fatto = Durevole(fd);
  const int errore = errno;
  close(fd);
  errno = errore;
  return fatto;
}

bool Riserva(const char* nome) {
  const int fd = open(nome, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  return fd >= 0 && close(fd) == 0;
}

bool SenzaFlag(int errore) { return errore == EINVAL || errore == ENOSYS; }

bool SenzaCollegamenti(int errore) {
  return errore == EPERM || errore == EOPNOTSUPP || errore == ENOSYS;
}

bool RinominaSenzaSostituire(const char* da, const char* a) {
  if (renameat2(AT_FDCWD, da, AT_FDCWD, a, RENAME_NOREPLACE) == 0) return true;
  if (!SenzaFlag(errno)) return false;
  if (link(da, a) == 0) {
    if (unlink(da) == 0) return true;
    const int errore = errno;
    unlink(a);
    errno = errore;
    return false;
  }
  if (!SenzaCollegamenti(errno)) return false;
  SegnaliTrattenuti trattenuti;  // no signal leaves the reservation behind
  if (!Riserva(a)) return false;
  if (rename(da, a) == 0) return true;
  const int errore = errno;
  unlink(a);
  errno = errore;
  return false;
}

}  // namespace tolbex
