// Copyright 2026 The tolbex developers.
//
// Names on Linux: hidden names, renames that never replace, names and data
// made durable, the random bytes hidden names are drawn from.

#include "os/nomi_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "os/nascosti.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

bool LeggiCasuali(unsigned char* dati, std::size_t quanti) {
  if (getrandom(dati, quanti, GRND_NONBLOCK) == static_cast<ssize_t>(quanti)) {
    return true;
  }
  // Early in the boot, before the kernel has gathered enough: the clock and
  // the process, well mixed, which is enough for names only tried.
  timespec adesso;
  clock_gettime(CLOCK_MONOTONIC, &adesso);
  auto misto = static_cast<std::uint64_t>(adesso.tv_nsec) ^
               (static_cast<std::uint64_t>(getpid()) << 20);
  for (std::size_t i = 0; i < quanti; ++i) {
    dati[i] = static_cast<unsigned char>(misto >> 33);
    misto = misto * 6364136223846793005u + 1442695040888963407u;
  }
  return true;
}

std::string Cartella(const std::string& nome) {
  std::string cartella = CartellaDi(nome);
  return cartella.empty() ? "." : cartella;
}

std::string CreaNascostoIn(const std::string& cartella,
                           const std::function<bool(const char*)>& crea) {
  return CreaNascosto(cartella + "/", [&crea](const TTesto& nome) {
    if (crea(nome.c_str())) return TEsito::kFatto;
    return errno == EEXIST ? TEsito::kOccupato : TEsito::kFallito;
  });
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

TEsito RinominaSenzaSostituire(const char* da, const char* a) {
  if (renameat2(AT_FDCWD, da, AT_FDCWD, a, RENAME_NOREPLACE) == 0) {
    return TEsito::kFatto;
  }
  auto fallito = [] {
    return errno == EEXIST ? TEsito::kOccupato : TEsito::kFallito;
  };
  if (!SenzaFlag(errno)) return fallito();
  if (link(da, a) == 0) {
    if (unlink(da) == 0) return TEsito::kFatto;
    const int errore = errno;
    unlink(a);
    errno = errore;
    return TEsito::kFallito;
  }
  return SenzaCollegamenti(errno) ? TEsito::kInPiuPassi : fallito();
}

}  // namespace tolbex
