// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// Names on Linux: the folders a run resolves once (TCartelle), hidden
// names, renames that never replace, names and data made durable, the
// random bytes hidden names are drawn from.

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
  // GRND_NONBLOCK makes the call fail rather than wait for the kernel's pool. A short count is
  // treated as a failure too, and the loop below then writes all the bytes again from the first.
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
    // The low bits of a multiply-and-add sequence repeat after few steps, so each byte is taken
    // from bits 33 to 40.
    dati[i] = static_cast<unsigned char>(misto >> 33);
    misto = misto * 6364136223846793005u + 1442695040888963407u;
  }
  return true;
}

TCartelle::~TCartelle() {
  for (const TVoce& voce : voci_) {
    if (voce.fd >= 0) close(voce.fd);
  }
}

// The descriptor stays this object's, so callers must not close it. A failure is remembered as
// well: asking again gives -1 and the same errno without another look at the disk.
int TCartelle::Cartella(const std::string& percorso) {
  // Resolved already, or found from the longest path resolved already that
  // it goes on from.
  const TVoce* base = nullptr;
  for (const TVoce& voce : voci_) {
    if (voce.percorso == percorso) {
      errno = voce.errore;
      return voce.fd;
    }
    const std::string& p = voce.percorso;
    // The match must end at a separator: "a/b" goes on from "a", but "ab" does not. The empty path
    // is the current folder, from which every relative path goes on.
    const bool segue = p.empty()
                           ? percorso[0] != '/'
                           : percorso.size() > p.size() &&
                                 percorso.compare(0, p.size(), p) == 0 &&
                                 (p.back() == '/' || percorso[p.size()] == '/');
    if (voce.fd >= 0 && segue &&
        (base == nullptr || p.size() > base->percorso.size())) {
      base = &voce;
    }
  }
  int fd = -1;
  constexpr int kModo = O_PATH | O_DIRECTORY | O_CLOEXEC;
  if (base == nullptr) {
    fd = open(percorso.empty() ? "." : percorso.c_str(), kModo);
  } else {
    // A rest that began with "/" would be absolute, and openat would ignore the base: from "a",
    // "a//b" must open "b".
    std::size_t resto = base->percorso.size();
    while (resto < percorso.size() && percorso[resto] == '/') ++resto;
    fd = openat(base->fd, percorso.c_str() + resto, kModo);
  }
  // Taken at once, since growing the list may change errno.
  const int errore = fd < 0 ? errno : 0;
  voci_.push_back({percorso, fd, errore});
  errno = errore;
  return fd;
}

// The result's name points into the text of |nome|, which must outlive it.
TPosto TCartelle::Posto(const std::string& nome) {
  TPosto posto;
  posto.cartella = Cartella(CartellaDi(nome));
  posto.nome = nome.c_str() + InizioNome(nome);
  return posto;
}

std::string CreaNascostoIn(int cartella,
                           const std::function<bool(const TPosto&)>& crea) {
  // The folder text is empty because the descriptor already stands for the folder, so the name
  // returned is a bare one. |crea| must leave errno as its failure set it, since EEXIST alone
  // leads to another draw.
  return CreaNascosto(TTesto(), [cartella, &crea](const TTesto& nome) {
    if (crea(TPosto{cartella, nome.c_str()})) return TEsito::kFatto;
    return errno == EEXIST ? TEsito::kOccupato : TEsito::kFallito;
  });
}

bool TieneLeVoci(int cartella) {
  struct statx stx;
  if (statx(cartella, "", AT_EMPTY_PATH, 0, &stx) != 0) return false;
  constexpr std::uint64_t kFissa = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  // The mask tells which attributes the file system reports at all; one it does not report counts
  // as not set.
  return (stx.stx_attributes & stx.stx_attributes_mask & kFissa) != 0;
}

// fsync gives EINVAL for a file that cannot be synchronized, which is accepted as done.
bool Durevole(int fd) { return fsync(fd) == 0 || errno == EINVAL; }

bool CartellaDurevole(int cartella) {
  // A descriptor of O_PATH cannot be flushed: the folder opened to read.
  const int fd = openat(cartella, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool fatto = Durevole(fd);
  const int errore = errno;
  close(fd);
  errno = errore;
  return fatto;
}

bool Riserva(const TPosto& posto) {
  const int fd = ApriRiserva(posto);
  return fd >= 0 && close(fd) == 0;
}

// With O_EXCL a name already there, even a dangling link, fails with EEXIST.
int ApriRiserva(const TPosto& posto) {
  return openat(posto.cartella, posto.nome,
                O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
}

bool SenzaFlag(int errore) { return errore == EINVAL || errore == ENOSYS; }

bool SenzaCollegamenti(int errore) {
  return errore == EPERM || errore == EOPNOTSUPP || errore == ENOSYS;
}

TEsito RinominaSenzaSostituire(const TPosto& da, const TPosto& a) {
  if (renameat2(da.cartella, da.nome, a.cartella, a.nome, RENAME_NOREPLACE) ==
      0) {
    return TEsito::kFatto;
  }
  auto fallito = [] {
    return errno == EEXIST ? TEsito::kOccupato : TEsito::kFallito;
  };
  if (!SenzaFlag(errno)) return fallito();
  // A hard link also refuses a taken name, so nothing is replaced; for a moment the file has both
  // names.
  if (linkat(da.cartella, da.nome, a.cartella, a.nome, 0) == 0) {
    if (unlinkat(da.cartella, da.nome, 0) == 0) return TEsito::kFatto;
    const int errore = errno;
    // The old name could not be removed, so the new one is withdrawn, and errno keeps the first
    // failure.
    unlinkat(a.cartella, a.nome, 0);
    errno = errore;
    return TEsito::kFallito;
  }
  // Without hard links neither way works and nothing has changed; the caller is told so by
  // kInPiuPassi.
  return SenzaCollegamenti(errno) ? TEsito::kInPiuPassi : fallito();
}

// The path holds only in this process and while the folder's descriptor is open.
std::string PercorsoProc(const TPosto& posto) {
  return "/proc/self/fd/" + std::to_string(posto.cartella) + "/" + posto.nome;
}

}  // namespace tolbex
