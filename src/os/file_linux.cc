// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The new file on Linux: unnamed or under a hidden name, what a copy or a
// move keeps of its source, named, swapped in or setting an old target
// aside.

#include "os/file_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cassert>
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

// A name kept for later: its folder's descriptor and its own copy of its
// last part.
struct TNomeTenuto {
  int cartella = -1;
  std::string nome;

  TPosto Posto() const { return TPosto{cartella, nome.c_str()}; }
};

// The old target set aside under the hidden name |nascosto|, in its own
// folder.
class TVecchioLinux final : public TVecchioBersaglio {
 public:
  TVecchioLinux(TNomeTenuto nascosto, TNomeTenuto nome)
      : nascosto_(std::move(nascosto)), nome_(std::move(nome)) {}

  bool Rimetti() override {
    return renameat(nascosto_.cartella, nascosto_.nome.c_str(), nome_.cartella,
                    nome_.nome.c_str()) == 0;
  }

  bool Elimina() override {
    return unlinkat(nascosto_.cartella, nascosto_.nome.c_str(), 0) == 0 ||
           errno == ENOENT;
  }

  TTesto Nascosto() const override { return nascosto_.nome; }

 private:
  TNomeTenuto nascosto_;
  TNomeTenuto nome_;  // its own name
};

// The new file of a copy or of a move across file systems, made in the
// target's folder and invisible under the target's name until it is
// complete and named. Whatever name it had of its own goes when it is
// never named. Every name it makes or gives is in the folders the run
// resolved (TCartelle).
class TNuovoFileLinux final : public TNuovoFile {
 public:
  TNuovoFileLinux(TCartelle* cartelle, TNomeTenuto origine, int cartella,
                  bool tutto, TSistema* sistema)
      : cartelle_(cartelle),
        origine_(std::move(origine)),
        cartella_(cartella),
        tutto_(tutto),
        orologio_(sistema),
        causa_(sistema->Causa()) {}
  ~TNuovoFileLinux() override {
    if (sorgente_ >= 0) close(sorgente_);
    if (fd_ >= 0) close(fd_);
    TogliNome();
  }

  // Opens the source, a regular file, and makes the new file unnamed where
  // the file system can. False, noted, when it is no regular file or cannot
  // be read.
  bool ApriFile() {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    sorgente_ = openat(origine_.cartella, origine_.nome.c_str(),
                       O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // Looked at by the call that later finds it by its name (fstatat),
    // so that the two prints compare: a library that stands in for some of
    // these calls (faketime's, which shifts the times fstat gives) stands
    // in for both or for neither.
    if (sorgente_ < 0 || fstatat(sorgente_, "", &st_, AT_EMPTY_PATH) != 0) {
      causa_->Annota(TFase::kAperturaOrigine, errno);
      return false;
    }
    if (!S_ISREG(st_.st_mode)) {
      causa_->Rifiuta(TFase::kAperturaOrigine, TRifiuto::kNonRegolare);
      return false;
    }
    impronta_ = ImprontaDi(st_);
    fd_ = openat(cartella_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    return true;
  }

  // Reads the symbolic link that is the source, which |st| describes: a
  // link moves as a link. False, noted, when it cannot be read whole.
  bool ApriCollegamento(const struct stat& st) {
    st_ = st;
    impronta_ = ImprontaDi(st);
    collegamento_ = true;
    contenuto_.assign(static_cast<std::size_t>(st.st_size) + 1, '\0');
    ssize_t n = readlinkat(origine_.cartella, origine_.nome.c_str(),
                           contenuto_.data(), contenuto_.size());
    if (n < 0) {
      causa_->Annota(TFase::kAperturaOrigine, errno);
      return false;
    }
    if (static_cast<std::size_t>(n) >= contenuto_.size()) {
      causa_->Rifiuta(TFase::kAperturaOrigine, TRifiuto::kOrigineCambiata);
      return false;
    }
    contenuto_.resize(static_cast<std::size_t>(n));
    return true;
  }

  bool Creato() const override { return fd_ >= 0 || !nome_.empty(); }

  bool CreaNascosto() override {
    if (collegamento_) {
      return PrendiNomeNascosto(
          TFase::kCreazioneCopia, [this](const TPosto& n) {
            return symlinkat(contenuto_.c_str(), n.cartella, n.nome) == 0;
          });
    }
    // No unnamed files here.
    return PrendiNomeNascosto(TFase::kCreazioneCopia, [this](const TPosto& n) {
      fd_ = openat(n.cartella, n.nome, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                   0600);
      return fd_ >= 0;
    });
  }

  // The data and what a copy or a move keeps (see CopiaMetadati); for a
  // link, its owner, extended attributes and times, where they can be set.
  // A link's extended attributes have no calls through a folder's
  // descriptor: they are reached through /proc, and stay behind without it.
  bool Riempi(TAvanzamento* avanzamento) override {
    if (collegamento_) {
      static_cast<void>(fchownat(cartella_, nome_.c_str(), st_.st_uid,
                                 st_.st_gid, AT_SYMLINK_NOFOLLOW));
      const std::string da = PercorsoProc(origine_.Posto());
      const std::string a = PercorsoProc(Proprio());
      CopiaAttributiEstesi(
          [&](char* nomi, std::size_t n) {
            return llistxattr(da.c_str(), nomi, n);
          },
          [&](const char* nome, void* valore, std::size_t n) {
            return lgetxattr(da.c_str(), nome, valore, n);
          },
          [&](const char* nome, const void* valore, std::size_t n) {
            return lsetxattr(a.c_str(), nome, valore, n, 0);
          });
      const struct timespec tempi[2] = {st_.st_atim, st_.st_mtim};
      utimensat(cartella_, nome_.c_str(), tempi, AT_SYMLINK_NOFOLLOW);
      return true;
    }
    const bool riuscito =
        CopiaDati(sorgente_, fd_, st_.st_size, avanzamento, orologio_);
    if (riuscito) {
      CopiaMetadati(sorgente_, fd_, st_, tutto_);
    } else {
      causa_->Annota(TFase::kCopiaDati, errno);
    }
    close(sorgente_);
    sorgente_ = -1;
    return riuscito;
  }

  bool Durevole() override {
    if (fd_ < 0 || dati_durevoli_) return true;
    dati_durevoli_ = tolbex::Durevole(fd_);
    if (!dati_durevoli_) causa_->Annota(TFase::kSalvataggio, errno);
    return dati_durevoli_;
  }

  // An unnamed file gets a hidden name of its own, which a rename needs,
  // as late as it can: what puts it in place comes next, after the close
  // that ends the writing, which must come first so that a write the file
  // system reports only there (NFS) stops it (an exchange at once; a
  // rename that replaces after the folder's flush, which makes the hidden
  // name durable before anything is destroyed).
  bool Nascondi() override {
    if (nome_.empty() &&
        !PrendiNomeNascosto(TFase::kNome, [this](const TPosto& n) {
          return CollegaAnonimo(n);
        })) {
      return false;
    }
    return Chiudi();
  }

  TEsito Nomina(const TTesto& nome, bool sostituendo) override {
    const TPosto posto = cartelle_->Posto(nome);
    if (sostituendo) {
      // The rename needs the file's own name (Nascondi).
      if (nome_.empty() || !Chiudi()) return TEsito::kFallito;
      if (renameat(cartella_, nome_.c_str(), posto.cartella, posto.nome) != 0) {
        causa_->Annota(TFase::kSostituzione, errno);
        return TEsito::kFallito;
      }
      DimenticaNome();
    } else if (nome_.empty()) {
      if (!CollegaAnonimo(posto)) {
        if (errno == EEXIST) return TEsito::kOccupato;
        causa_->Annota(TFase::kNome, errno);
        return TEsito::kFallito;
      }
      if (!Chiudi()) {
        unlinkat(posto.cartella, posto.nome, 0);
        return TEsito::kFallito;
      }
    } else {
      if (!Chiudi()) return TEsito::kFallito;
      const TEsito esito = RinominaSenzaSostituire(Proprio(), posto);
      if (esito == TEsito::kFallito) causa_->Annota(TFase::kNome, errno);
      if (esito != TEsito::kFatto) return esito;
      DimenticaNome();
    }
    dato_ = {posto.cartella, posto.nome};
    return TEsito::kFatto;
  }

  bool NomeDurevole() override {
    if (CartellaDurevole(cartella_)) return true;
    causa_->Annota(TFase::kSalvataggio, errno);
    return false;
  }

  // Swapped with the old target in one step where the file system can;
  // else the old target kept by a hard link under a hidden name while the
  // new file is renamed over it.
  TEsito Scambia(const TTesto& nome,
                 std::unique_ptr<TVecchioBersaglio>* vecchio) override {
    const TPosto posto = cartelle_->Posto(nome);
    std::string nascosto;
    if (renameat2(cartella_, nome_.c_str(), posto.cartella, posto.nome,
                  RENAME_EXCHANGE) == 0) {
      nascosto = nome_;
    } else if (errno == ENOENT) {
      return TEsito::kFatto;  // the target gone meanwhile: nothing changed
    } else if (!SenzaFlag(errno)) {
      causa_->Annota(TFase::kSostituzione, errno);
      return TEsito::kFallito;
    } else {
      nascosto = CreaNascostoIn(cartella_, [&posto](const TPosto& n) {
        return linkat(posto.cartella, posto.nome, n.cartella, n.nome, 0) == 0;
      });
      if (nascosto.empty()) {
        if (errno == ENOENT) return TEsito::kFatto;  // gone
        if (SenzaCollegamenti(errno)) return TEsito::kInPiuPassi;
        causa_->Annota(TFase::kSostituzione, errno);
        return TEsito::kFallito;
      }
      if (renameat(cartella_, nome_.c_str(), posto.cartella, posto.nome) != 0) {
        causa_->Annota(TFase::kSostituzione, errno);
        unlinkat(cartella_, nascosto.c_str(), 0);
        return TEsito::kFallito;
      }
    }
    DimenticaNome();  // now the old target's name, or no one's
    dato_ = {posto.cartella, posto.nome};
    *vecchio = std::make_unique<TVecchioLinux>(
        TNomeTenuto{cartella_, std::move(nascosto)}, dato_);
    return TEsito::kFatto;
  }

  // The hidden name reserved, then the old target renamed over it.
  TEsito MettiDaParte(const TTesto& nome,
                      std::unique_ptr<TVecchioBersaglio>* vecchio) override {
    const TPosto posto = cartelle_->Posto(nome);
    TNomeTenuto nascosto{cartella_, CreaNascostoIn(cartella_, Riserva)};
    if (nascosto.nome.empty()) {
      causa_->Annota(TFase::kSostituzione, errno);
      return TEsito::kFallito;
    }
    if (renameat(posto.cartella, posto.nome, cartella_,
                 nascosto.nome.c_str()) != 0) {
      const bool via = errno == ENOENT;
      if (!via) causa_->Annota(TFase::kSostituzione, errno);
      unlinkat(cartella_, nascosto.nome.c_str(), 0);
      return via ? TEsito::kFatto : TEsito::kFallito;
    }
    *vecchio = std::make_unique<TVecchioLinux>(
        std::move(nascosto), TNomeTenuto{posto.cartella, posto.nome});
    return TEsito::kFatto;
  }

  void Togli() override {
    if (!dato_.nome.empty()) unlinkat(dato_.cartella, dato_.nome.c_str(), 0);
    dato_.nome.clear();
  }

  void Finisci() override {}

  const TImpronta& Origine() const override { return impronta_; }

 private:
  // Gives the file a hidden name of its own, made by |crea|, in a folder
  // where that name can be taken away again, by this run or by a signal
  // that ends it, which is told of it before it can come. A failure is
  // noted as one of |fase|.
  bool PrendiNomeNascosto(TFase fase,
                          const std::function<bool(const TPosto&)>& crea) {
    assert(SegnaliTrattenutiOra());
    if (TieneLeVoci(cartella_)) {
      causa_->Rifiuta(fase, TRifiuto::kCartellaBloccata);
      return false;
    }
    PreparaSegnali();
    std::string nome = CreaNascostoIn(cartella_, crea);
    if (nome.empty()) {
      causa_->Annota(fase, errno);
      return false;
    }
    nome_ = std::move(nome);
    TemporaneoDaTogliere(cartella_, nome_.c_str());
    return true;
  }

  // Links the unnamed file to |posto|, which is never replaced.
  bool CollegaAnonimo(const TPosto& posto) const {
    std::string percorso = "/proc/self/fd/" + std::to_string(fd_);
    return linkat(AT_FDCWD, percorso.c_str(), posto.cartella, posto.nome,
                  AT_SYMLINK_FOLLOW) == 0 ||
           (errno == ENOENT &&  // no /proc: needs CAP_DAC_READ_SEARCH
            linkat(fd_, "", posto.cartella, posto.nome, AT_EMPTY_PATH) == 0);
  }

  // The file's own hidden name, where it is made.
  TPosto Proprio() const { return TPosto{cartella_, nome_.c_str()}; }

  // The file's own name is no longer the file's: it was put in place.
  void DimenticaNome() {
    TemporaneoDaTogliere(-1, nullptr);
    nome_.clear();
  }
  void TogliNome() {
    if (nome_.empty()) return;
    unlinkat(cartella_, nome_.c_str(), 0);
    DimenticaNome();
  }

  // Ends the writing: a write that the file system reports only now (NFS)
  // fails it, noted.
  bool Chiudi() {
    if (fd_ < 0) return true;
    int fd = fd_;
    fd_ = -1;
    if (close(fd) == 0) return true;
    causa_->Annota(TFase::kCopiaDati, errno);
    return false;
  }

  TCartelle* cartelle_;         // the run's folders
  const TNomeTenuto origine_;   // the source
  const int cartella_;          // the folder where the file is made
  const bool tutto_;            // what a move keeps, not a copy only
  TSistema* orologio_;          // paces the kernel's steps
  TRegistroCausa* causa_;       // where a failure is noted
  int sorgente_ = -1;           // the source, until the file is written
  struct stat st_ = {};         // the source, as it was opened
  bool collegamento_ = false;   // the source is a link, which moves as one
  std::string contenuto_;       // what that link leads to
  int fd_ = -1;                 // the file, while it is being written
  std::string nome_;            // its own hidden name while it has one
  TNomeTenuto dato_;            // the name it was given
  bool dati_durevoli_ = false;  // its data are on stable storage
  TImpronta impronta_;          // what the file was made from
};

}  // namespace

TImpronta ImprontaDi(const struct stat& st) {
  TImpronta impronta;
  impronta.volume = st.st_dev;
  impronta.file[0] = st.st_ino;
  impronta.dimensione = static_cast<std::uint64_t>(st.st_size);
  impronta.cambiamento =
      std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;
  impronta.scrittura =
      std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  return impronta;
}

std::unique_ptr<TNuovoFile> NuovoFileLinux(TCartelle* cartelle,
                                           const std::string& origine,
                                           const std::string& destinazione,
                                           TScopo scopo, TSistema* sistema) {
  const bool spostamento = scopo == TScopo::kSpostamento;
  const TPosto sorgente = cartelle->Posto(origine);
  if (sorgente.cartella < 0) {
    sistema->Causa()->Annota(TFase::kAperturaOrigine, errno);
    return nullptr;
  }
  const int cartella = cartelle->Cartella(CartellaDi(destinazione));
  if (cartella < 0) {
    sistema->Causa()->Annota(TFase::kCreazioneCopia, errno);
    return nullptr;
  }
  struct stat st;
  const bool collegamento = spostamento &&
                            fstatat(sorgente.cartella, sorgente.nome, &st,
                                    AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISLNK(st.st_mode);
  auto nuovo = std::make_unique<TNuovoFileLinux>(
      cartelle, TNomeTenuto{sorgente.cartella, sorgente.nome}, cartella,
      spostamento, sistema);
  if (collegamento) {
    if (!nuovo->ApriCollegamento(st)) return nullptr;
    return nuovo;
  }
  if (!nuovo->ApriFile()) return nullptr;
  return nuovo;
}

}  // namespace tolbex
