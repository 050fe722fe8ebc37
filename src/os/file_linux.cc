// Copyright 2026 The tolbex developers.

#include "os/file_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "os/copia_linux.h"
#include "os/nomi_linux.h"
#include "os/segnali_linux.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// --- what a move keeps

// Copies the extended attributes (ACLs and security labels among them) that
// |elenca| lists and |leggi| reads through |scrivi|, as far as the file
// systems and the user allow; the others are left behind, as a move by mv
// leaves them.
template <typename Elenca, typename Leggi, typename Scrivi>
void CopiaAttributiEstesi(const Elenca& elenca, const Leggi& leggi,
                          const Scrivi& scrivi) {
  ssize_t dimensione = elenca(nullptr, 0);
  if (dimensione <= 0) return;
  std::string nomi(static_cast<std::size_t>(dimensione), '\0');
  dimensione = elenca(nomi.data(), nomi.size());
  if (dimensione <= 0) return;
  nomi.resize(static_cast<std::size_t>(dimensione));
  std::string valore;
  for (std::size_t i = 0; i < nomi.size(); i = nomi.find('\0', i) + 1) {
    const char* nome = nomi.c_str() + i;
    ssize_t lunghezza = leggi(nome, nullptr, 0);
    if (lunghezza < 0) continue;
    valore.resize(static_cast<std::size_t>(lunghezza));
    lunghezza = leggi(nome, valore.data(), valore.size());
    if (lunghezza < 0) continue;
    scrivi(nome, valore.data(), static_cast<std::size_t>(lunghezza));
  }
}

// The extended attribute that holds a file's access ACL.
constexpr const char* kAclAccesso = "system.posix_acl_access";

// Sets on the open |fd| what a new file keeps of |st|, its source open as
// |sorgente|: a copy the permission bits and the modification time; a move
// (|tutto|) what mv keeps: owner and group where the user may set them, the
// whole mode if the owner was kept, the extended attributes, both times.
// Carried over where the file system can hold them; where it cannot, the
// file is still whole.
void CopiaMetadati(int sorgente, int fd, const struct stat& st, bool tutto) {
  mode_t bits = st.st_mode & 0777;
  struct timespec tempi[2] = {{0, UTIME_OMIT}, st.st_mtim};
  if (tutto) {
    if (fchown(fd, st.st_uid, st.st_gid) == 0) {
      bits = st.st_mode & 07777;
    } else {
      static_cast<void>(fchown(fd, static_cast<uid_t>(-1), st.st_gid));
    }
    CopiaAttributiEstesi(
        [&](char* nomi, std::size_t n) {
          return flistxattr(sorgente, nomi, n);
        },
        [&](const char* nome, void* valore, std::size_t n) {
          return fgetxattr(sorgente, nome, valore, n);
        },
        [&](const char* nome, const void* valore, std::size_t n) {
          return fsetxattr(fd, nome, valore, n, 0);
        });
    // A new file takes the folder's default ACL; a moved one has the
    // source's access ACL or none, the mode bits then deciding.
    if (fgetxattr(sorgente, kAclAccesso, nullptr, 0) < 0) {
      static_cast<void>(fremovexattr(fd, kAclAccesso));
    }
    tempi[0] = st.st_atim;
  }
  // Set-user and set-group bits of a copy are not carried over: the copy
  // belongs to whoever made it. After the owner: chown clears them.
  fchmod(fd, bits);
  futimens(fd, tempi);
}

// --- the new file

// The old target set aside under the hidden name |nascosto|.
class TVecchioLinux final : public TVecchioBersaglio {
 public:
  TVecchioLinux(std::string nascosto, std::string nome)
      : nascosto_(std::move(nascosto)), nome_(std::move(nome)) {}

  void Rimetti() override {
    // Should even this fail, the old target is still whole, under its
    // hidden name.
    static_cast<void>(rename(nascosto_.c_str(), nome_.c_str()));
  }

  void Elimina() override { unlink(nascosto_.c_str()); }

 private:
  std::string nascosto_;
  std::string nome_;  // its own name
};

// The new file of a copy or of a move across file systems, made in the
// target's folder and invisible under the target's name until it is
// complete and named. Whatever name it had of its own goes when it is
// never named.
class TNuovoFileLinux final : public TNuovoFile {
 public:
  explicit TNuovoFileLinux(std::string cartella)
      : cartella_(std::move(cartella)) {}
  ~TNuovoFileLinux() override {
    if (fd_ >= 0) close(fd_);
    TogliNome();
  }

  // Copies the data of the regular file |origine|, and what it keeps of
  // it (see CopiaMetadati).
  bool Riempi(const char* origine, bool tutto, TAvanzamento* avanzamento,
              TSistema* orologio) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int sorgente = open(origine, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (sorgente < 0) return false;
    struct stat st;
    if (fstat(sorgente, &st) != 0) {
      close(sorgente);
      return false;
    }
    origine_ = ImprontaDi(st);
    const bool riuscito =
        S_ISREG(st.st_mode) && Crea() &&
        CopiaDati(sorgente, fd_, st.st_size, avanzamento, orologio);
    if (riuscito) CopiaMetadati(sorgente, fd_, st, tutto);
    close(sorgente);
    return riuscito;
  }

  // Makes a symbolic link like |origine|, with the same owner, extended
  // attributes and times where they can be set: a link moves as a link.
  bool Collegamento(const char* origine, const struct stat& st) {
    origine_ = ImprontaDi(st);
    std::string contenuto(static_cast<std::size_t>(st.st_size) + 1, '\0');
    ssize_t n = readlink(origine, contenuto.data(), contenuto.size());
    if (n < 0 || static_cast<std::size_t>(n) >= contenuto.size()) return false;
    contenuto.resize(static_cast<std::size_t>(n));
    auto crea = [&contenuto](const char* n) {
      return symlink(contenuto.c_str(), n) == 0;
    };
    if (!PrendiNomeNascosto(crea)) return false;
    const char* nuovo = nome_.c_str();
    static_cast<void>(lchown(nuovo, st.st_uid, st.st_gid));
    CopiaAttributiEstesi(
        [&](char* nomi, std::size_t n) { return llistxattr(origine, nomi, n); },
        [&](const char* nome, void* valore, std::size_t n) {
          return lgetxattr(origine, nome, valore, n);
        },
        [&](const char* nome, const void* valore, std::size_t n) {
          return lsetxattr(nuovo, nome, valore, n, 0);
        });
    const struct timespec tempi[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, nuovo, tempi, AT_SYMLINK_NOFOLLOW);
    return true;
  }

  bool Durevole() override {
    if (fd_ < 0 || dati_durevoli_) return true;
    dati_durevoli_ = tolbex::Durevole(fd_);
    return dati_durevoli_;
  }

  TEsito Nomina(const TTesto& nome, bool sostituendo) override {
    if (sostituendo) return Sostituisci(nome);
    if (nome_.empty()) {
      if (!CollegaAnonimo(nome.c_str())) return Esito();
      if (!Chiudi()) {
        unlink(nome.c_str());
        return TEsito::kFallito;
      }
    } else {
      if (!Chiudi() || !RinominaSenzaSostituire(nome_.c_str(), nome.c_str())) {
        return Esito();
      }
      DimenticaNome();
    }
    dato_ = nome;
    return TEsito::kFatto;
  }

  bool NomeDurevole() override { return CartellaDurevole(cartella_); }

  // The old target stays under a hidden name, and the target's name never
  // goes: swapped with the new file in one step where the file system can;
  // else kept by a hard link while the new file is renamed over it. Where
  // there are no hard links either (exFAT, many FUSE file systems), it is
  // moved aside just before the new file takes its place.
  bool Scambia(const TTesto& nome,
               std::unique_ptr<TVecchioBersaglio>* vecchio) override {
    SegnaliTrattenuti trattenuti;
    if (!Nascondi() || !Chiudi()) return false;
    std::string nascosto;
    if (renameat2(AT_FDCWD, nome_.c_str(), AT_FDCWD, nome.c_str(),
                  RENAME_EXCHANGE) == 0) {
      nascosto = nome_;
    } else if (errno == ENOENT) {
      return true;  // the target gone meanwhile: nothing changed
    } else if (!MettiAlPosto(nome.c_str(), &nascosto)) {
      return false;
    }
    if (nascosto.empty()) return true;  // gone, and nothing changed
    DimenticaNome();  // now the old target's name, or no one's
    dato_ = nome;
    *vecchio = std::make_unique<TVecchioLinux>(std::move(nascosto), nome);
    return true;
  }

  void Togli() override {
    if (!dato_.empty()) unlink(dato_.c_str());
    dato_.clear();
  }

  void Finisci() override {}

  const TImpronta& Origine() const override { return origine_; }

 private:
  // The result of a naming that failed, from errno.
  static TEsito Esito() {
    return errno == EEXIST ? TEsito::kOccupato : TEsito::kFallito;
  }

  // In the place of the existing |destinazione| in one step: a rename,
  // which needs a name, so the data already on stable storage get a hidden
  // one just before, made durable too, as the rename destroys the old
  // target. A kill in between (the flush of the folder's entries) leaves
  // the whole file under its hidden name.
  TEsito Sostituisci(const TTesto& destinazione) {
    SegnaliTrattenuti trattenuti;
    if (!Nascondi() || !Chiudi() || !CartellaDurevole(cartella_) ||
        rename(nome_.c_str(), destinazione.c_str()) != 0) {
      return TEsito::kFallito;
    }
    DimenticaNome();
    dato_ = destinazione;
    return TEsito::kFatto;
  }

  // Puts the complete file, under its own name, in the place of
  // |destinazione| without a RENAME_EXCHANGE, the old target kept under a
  // hidden name, |*vecchio|; empty, with nothing changed, when the target
  // is gone. False, with nothing changed, on failure.
  bool MettiAlPosto(const char* destinazione, std::string* vecchio) {
    if (!SenzaFlag(errno)) return false;
    auto collega = [destinazione](const char* nome) {
      return link(destinazione, nome) == 0;
    };
    if (CreaNascosto(cartella_, vecchio, collega)) {
      if (rename(nome_.c_str(), destinazione) == 0) return true;
      unlink(vecchio->c_str());
      vecchio->clear();
      return false;
    }
    if (errno == ENOENT) return true;
    if (!SenzaCollegamenti(errno)) return false;
    if (!CreaNascosto(cartella_, vecchio, Riserva)) return false;
    if (rename(destinazione, vecchio->c_str()) != 0) {
      const bool via = errno == ENOENT;
      unlink(vecchio->c_str());
      vecchio->clear();
      return via;
    }
    if (rename(nome_.c_str(), destinazione) == 0) return true;
    static_cast<void>(rename(vecchio->c_str(), destinazione));
    vecchio->clear();
    return false;
  }

  bool Crea() {
    fd_ = open(cartella_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) return true;
    // No unnamed files here.
    return PrendiNomeNascosto([this](const char* n) {
      fd_ = open(n, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
      return fd_ >= 0;
    });
  }

  // Gives an unnamed file a hidden name of its own; a named one has it.
  bool Nascondi() {
    if (!nome_.empty()) return true;
    return PrendiNomeNascosto(
        [this](const char* n) { return CollegaAnonimo(n); });
  }

  // Gives the file a hidden name of its own, made by |crea|, in a folder
  // where that name can be taken away again, by this run or by a signal
  // that ends it.
  bool PrendiNomeNascosto(const std::function<bool(const char*)>& crea) {
    if (TieneLeVoci(cartella_)) return false;
    PreparaSegnali();
    SegnaliTrattenuti trattenuti;
    std::string nome;
    if (!CreaNascosto(cartella_, &nome, crea)) return false;
    nome_ = std::move(nome);
    TemporaneoDaTogliere(nome_.c_str());
    return true;
  }

  // Links the unnamed file to |nome|, which is never replaced.
  bool CollegaAnonimo(const char* nome) const {
    std::string percorso = "/proc/self/fd/" + std::to_string(fd_);
    return linkat(AT_FDCWD, percorso.c_str(), AT_FDCWD, nome,
                  AT_SYMLINK_FOLLOW) == 0 ||
           (errno == ENOENT &&  // no /proc: needs CAP_DAC_READ_SEARCH
            linkat(fd_, "", AT_FDCWD, nome, AT_EMPTY_PATH) == 0);
  }

  // The file's own name is no longer the file's: it was put in place.
  void DimenticaNome() {
    TemporaneoDaTogliere(nullptr);
    nome_.clear();
  }
  void TogliNome() {
    if (nome_.empty()) return;
    unlink(nome_.c_str());
    DimenticaNome();
  }

  bool Chiudi() {
    if (fd_ < 0) return true;
    int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

  std::string cartella_;        // where the file is made
  int fd_ = -1;                 // the file, while it is being written
  std::string nome_;            // its own hidden name while it has one
  std::string dato_;            // the name it was given
  bool dati_durevoli_ = false;  // its data are on stable storage
  TImpronta origine_;           // what the file was made from
};

}  // namespace

TImpronta ImprontaDi(const struct stat& st) {
  TImpronta impronta;
  impronta.volume = st.st_dev;
  impronta.file[0] = st.st_ino;
  impronta.dimensione = static_cast<std::uint64_t>(st.st_size);
  impronta.cambiamento =
      std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;
  return impronta;
}

std::unique_ptr<TNuovoFile> NuovoFileLinux(const std::string& origine,
                                           const std::string& destinazione,
                                           TScopo scopo,
                                           TAvanzamento* avanzamento,
                                           TSistema* orologio) {
  auto nuovo = std::make_unique<TNuovoFileLinux>(Cartella(destinazione));
  const bool spostamento = scopo == TScopo::kSpostamento;
  struct stat st;
  if (spostamento && lstat(origine.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (!nuovo->Collegamento(origine.c_str(), st)) return nullptr;
    return nuovo;
  }
  if (!nuovo->Riempi(origine.c_str(), spostamento, avanzamento, orologio)) {
    return nullptr;
  }
  return nuovo;
}

}  // namespace tolbex
