// Copyright 2026 The tolbex developers.

#include "os/file_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "os/testo.h"

namespace tolbex {

namespace {

// --- signals

// The signals whose default action ends the process, but for those that
// only a fault of the process itself raises (SIGSEGV, SIGBUS, ...), SIGPIPE
// and SIGXFSZ, which the run ignores, and the real-time ones, added below. A
// named temporary must not outlive them.
constexpr int kSegnaliDiFine[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                  SIGIO,   SIGPWR,  SIGSTKFLT};

// Calls |fai| with each of those signals, the real-time ones included.
template <typename Fai>
void PerOgniSegnaleDiFine(const Fai& fai) {
  for (int segnale : kSegnaliDiFine) fai(segnale);
  for (int segnale = SIGRTMIN; segnale <= SIGRTMAX; ++segnale) fai(segnale);
}

// The named temporary that such a signal removes before the process ends;
// null when there is none.
std::atomic<const char*> g_da_togliere{nullptr};

// Whether a line of MostraRigaErrore shows, which such a signal clears.
std::atomic<bool> g_riga{false};

// Moves to the start of the line and clears it.
constexpr std::string_view kCancellaRiga = "\r\033[K";

extern "C" void TogliTemporaneo(int segnale) {
  const char* nome = g_da_togliere.load();
  if (nome != nullptr) unlink(nome);
  if (g_riga.load()) {
    static_cast<void>(
        write(STDERR_FILENO, kCancellaRiga.data(), kCancellaRiga.size()));
  }
  // Then the signal's own action, which ends the process once this returns.
  static_cast<void>(signal(segnale, SIG_DFL));
  static_cast<void>(raise(segnale));
}

// Holds the signals above back while it lives: steps that must all run, or
// be undone together, are not cut in half; a signal that comes meanwhile
// acts afterwards.
class SegnaliTrattenuti {
 public:
  SegnaliTrattenuti() {
    sigset_t segnali;
    sigemptyset(&segnali);
    PerOgniSegnaleDiFine(
        [&segnali](int segnale) { sigaddset(&segnali, segnale); });
    sigprocmask(SIG_BLOCK, &segnali, &prima_);
  }
  SegnaliTrattenuti(const SegnaliTrattenuti&) = delete;
  SegnaliTrattenuti& operator=(const SegnaliTrattenuti&) = delete;
  ~SegnaliTrattenuti() { sigprocmask(SIG_SETMASK, &prima_, nullptr); }

 private:
  sigset_t prima_;
};

// Makes the signals above remove the named temporary first; those that the
// user set to be ignored, or to a handler, stay so. One call a signal: the
// handler goes in and the one before comes back where it was not the
// default, with the signals held back meanwhile. Once per process.
void PreparaSegnali() {
  static bool preparati = false;
  if (preparati) return;
  preparati = true;
  SegnaliTrattenuti trattenuti;
  struct sigaction azione = {};
  azione.sa_handler = TogliTemporaneo;
  sigemptyset(&azione.sa_mask);
  PerOgniSegnaleDiFine(
      [&azione](int segnale) { sigaddset(&azione.sa_mask, segnale); });
  PerOgniSegnaleDiFine([&azione](int segnale) {
    struct sigaction prima;
    if (sigaction(segnale, &azione, &prima) == 0 &&
        prima.sa_handler != SIG_DFL) {
      sigaction(segnale, &prima, nullptr);
    }
  });
}

// --- names

// The folder that holds |nome|, as a path to open.
std::string Cartella(const std::string& nome) {
  std::string cartella = CartellaDi(nome);
  return cartella.empty() ? "." : cartella;
}

// A name in |cartella| for a hidden file of the tool's: ".tolbex-" and six
// random letters and digits. It may be taken; callers create it exclusively.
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

// Calls |crea| with new hidden names in |cartella| until one is not taken.
// Returns that name in |nome|, or false when |crea| fails for another
// reason.
template <typename Crea>
bool CreaNascosto(const std::string& cartella, std::string* nome,
                  const Crea& crea) {
  constexpr int kTentativi = 100;
  for (int i = 0; i < kTentativi; ++i) {
    *nome = NomeNascosto(cartella);
    if (crea(nome->c_str())) return true;
    if (errno != EEXIST) break;
  }
  nome->clear();
  return false;
}

// True when |cartella| keeps its entries (append-only or immutable), so that
// a name made there could never be taken away again.
bool TieneLeVoci(const std::string& cartella) {
  struct statx stx;
  if (statx(AT_FDCWD, cartella.c_str(), 0, 0, &stx) != 0) return false;
  constexpr std::uint64_t kFissa = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  return (stx.stx_attributes & stx.stx_attributes_mask & kFissa) != 0;
}

// Makes what |fd| holds durable: on stable storage, should the power go.
// Where the file system has nothing to flush (EINVAL), there is nothing to
// wait for.
bool Durevole(int fd) { return fsync(fd) == 0 || errno == EINVAL; }

// Makes the entries of |cartella| durable, so that a name just given there
// outlives a power cut.
bool CartellaDurevole(const std::string& cartella) {
  const int fd = open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool fatto = Durevole(fd);
  const int errore = errno;
  close(fd);
  errno = errore;
  return fatto;
}

// Makes the new, empty file |nome|, which must not exist yet: a name
// reserved. False, with errno (EEXIST: taken), when it could not.
bool Riserva(const char* nome) {
  const int fd = open(nome, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  return fd >= 0 && close(fd) == 0;
}

// True when |errore|, from renameat2, says that the file system (or the
// kernel, or a filter of system calls) does not know the flag asked for.
bool SenzaFlag(int errore) { return errore == EINVAL || errore == ENOSYS; }

// True when |errore|, from link, says that the file system has no hard
// links (exFAT, FAT, many FUSE and network file systems).
bool SenzaCollegamenti(int errore) {
  return errore == EPERM || errore == EOPNOTSUPP || errore == ENOSYS;
}

// Renames |da| to |a|, which is never replaced, in one step where the file
// system can: RENAME_NOREPLACE, else a hard link and the old name removed.
// Where it has neither, the name is reserved by an exclusive create, which
// those file systems honour too, and the file renamed over the
// reservation; a crash in between leaves the reservation, an empty file,
// under the name. False, with errno, when it was not renamed.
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

// --- the new file

// The extended attribute that holds a file's access ACL.
constexpr const char* kAclAccesso = "system.posix_acl_access";

// The new file of a copy or of a move across file systems, made in the
// target's folder and invisible under the target's name until it is
// complete and put in place. Whatever name it had of its own goes when it
// is never put in place. A |durevole| one is on stable storage, data and
// name, before anything it stands in for is destroyed: the old target it
// replaces, the source of a move.
class TNuovoFile {
 public:
  TNuovoFile(std::string cartella, bool durevole, TAvanzamento* avanzamento)
      : cartella_(std::move(cartella)),
        durevole_(durevole),
        avanzamento_(avanzamento),
        passo_(avanzamento != nullptr ? kPrimoPasso : kPassoCopia) {}
  TNuovoFile(const TNuovoFile&) = delete;
  TNuovoFile& operator=(const TNuovoFile&) = delete;
  ~TNuovoFile() {
    if (fd_ >= 0) close(fd_);
    TogliNome();
  }

  // Copies the data of the regular file |origine|: into an unnamed file
  // (O_TMPFILE) where the file system allows, else under a hidden name.
  // A copy carries over the permission bits and the modification time; a
  // move (|tutto|) what mv keeps: owner and group where the user may set
  // them, the whole mode if the owner was kept, the extended attributes,
  // both times.
  bool Riempi(const char* origine, bool tutto) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int sorgente = open(origine, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (sorgente < 0) return false;
    struct stat st;
    bool riuscito = fstat(sorgente, &st) == 0 && S_ISREG(st.st_mode) &&
                    Crea() && CopiaDati(sorgente, st.st_size);
    origine_ = st;
    if (riuscito) {
      // Carried over where the file system can hold them; where it cannot,
      // the file is still whole.
      mode_t bits = st.st_mode & 0777;
      struct timespec tempi[2] = {{0, UTIME_OMIT}, st.st_mtim};
      if (tutto) {
        if (fchown(fd_, st.st_uid, st.st_gid) == 0) {
          bits = st.st_mode & 07777;
        } else {
          static_cast<void>(fchown(fd_, static_cast<uid_t>(-1), st.st_gid));
        }
        CopiaAttributiEstesi(
            [&](char* nomi, std::size_t n) {
              return flistxattr(sorgente, nomi, n);
            },
            [&](const char* nome, void* valore, std::size_t n) {
              return fgetxattr(sorgente, nome, valore, n);
            },
            [&](const char* nome, const void* valore, std::size_t n) {
              return fsetxattr(fd_, nome, valore, n, 0);
            });
        // A new file takes the folder's default ACL; a moved one has the
        // source's access ACL or none, the mode bits then deciding.
        if (fgetxattr(sorgente, kAclAccesso, nullptr, 0) < 0) {
          static_cast<void>(fremovexattr(fd_, kAclAccesso));
        }
        tempi[0] = st.st_atim;
      }
      // Set-user and set-group bits of a copy are not carried over: the copy
      // belongs to whoever made it. After the owner: chown clears them.
      fchmod(fd_, bits);
      futimens(fd_, tempi);
    }
    close(sorgente);
    return riuscito;
  }

  // Makes a symbolic link like |origine|, with the same owner, extended
  // attributes and times where they can be set: a link moves as a link.
  bool Collegamento(const char* origine, const struct stat& st) {
    origine_ = st;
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

  // Gives the complete file the name |destinazione|, which is never
  // replaced. A durable file's name is durable too; should it not become
  // so, the name goes again. A taken name leaves the file as it was, ready
  // for another.
  TEsito Colloca(const char* destinazione) {
    if (!DatiDurevoli()) return TEsito::kFallito;
    if (!Metti(destinazione)) {
      return errno == EEXIST ? TEsito::kOccupato : TEsito::kFallito;
    }
    if (NomeDurevole()) return TEsito::kFatto;
    unlink(destinazione);
    return TEsito::kFallito;
  }

  // Puts the complete file in the place of the existing |destinazione| in
  // one step. With |origine|, the source of a move, that is removed too, and
  // should removing it fail the old target is put back: either both steps
  // happen or neither.
  bool Sostituisci(const char* destinazione, const char* origine) {
    // It destroys the old target: durable first, whatever the file is for.
    durevole_ = true;
    // Named first, so that one flush takes the data and the name: while the
    // data reach the disk, a signal can still end the run.
    if (!Nomina() || !DatiDurevoli()) return false;
    SegnaliTrattenuti trattenuti;
    if (!Chiudi()) return false;
    if (origine == nullptr) {
      // The rename destroys the old target: the new file's name first.
      if (!NomeDurevole() || rename(nome_.c_str(), destinazione) != 0) {
        return false;
      }
      DimenticaNome();
      return true;
    }
    // The old target stays under a hidden name until the source is gone,
    // and the target's name never goes: swapped with the new file in one
    // step where the file system can; else kept by a hard link while the
    // new file is renamed over it. Where there are no hard links either
    // (exFAT, many FUSE file systems), it is moved aside just before the
    // new file takes its place, and for that moment the name is free.
    std::string vecchio;
    if (renameat2(AT_FDCWD, nome_.c_str(), AT_FDCWD, destinazione,
                  RENAME_EXCHANGE) == 0) {
      vecchio = nome_;
    } else if (errno != ENOENT && !MettiAlPosto(destinazione, &vecchio)) {
      return false;
    }
    // The target gone meanwhile (ENOENT): the new file takes the free name.
    if (vecchio.empty() &&
        !RinominaSenzaSostituire(nome_.c_str(), destinazione)) {
      return false;
    }
    // Nothing is destroyed yet: the old target is kept. The folder's flush
    // comes before the source goes.
    DimenticaNome();  // now the old target's name, or no one's
    if (NomeDurevole() && AncoraOrigine(origine) && unlink(origine) == 0) {
      if (!vecchio.empty()) unlink(vecchio.c_str());
      return true;
    }
    // The old target back in its place, and the new file goes with it; with
    // no old target, the new file goes. Should even this fail, the old
    // target is still whole, under its hidden name.
    if (vecchio.empty()) {
      unlink(destinazione);
    } else {
      static_cast<void>(rename(vecchio.c_str(), destinazione));
    }
    return false;
  }

  // True when |origine| still names the file this one was made from. A
  // source seen through two paths (a network mount of its own folder) can
  // be the target itself, which the system did not tell: then the new file
  // has taken its name, and it must not be removed.
  bool AncoraOrigine(const char* origine) const {
    struct stat st;
    return lstat(origine, &st) == 0 && st.st_dev == origine_.st_dev &&
           st.st_ino == origine_.st_ino;
  }

 private:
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

  // Gives the complete file the name |destinazione|, which is never
  // replaced; false, with errno, when it could not.
  bool Metti(const char* destinazione) {
    if (nome_.empty()) {
      if (!CollegaAnonimo(destinazione)) return false;
      if (Chiudi()) return true;
      unlink(destinazione);
      return false;
    }
    if (!Chiudi() || !RinominaSenzaSostituire(nome_.c_str(), destinazione)) {
      return false;
    }
    DimenticaNome();
    return true;
  }

  // For a durable file: its data, then the folder that names it, on
  // stable storage; true at once for one that need not be, or whose data
  // are there already.
  bool DatiDurevoli() {
    if (!durevole_ || fd_ < 0 || dati_durevoli_) return true;
    if (avanzamento_ != nullptr) avanzamento_->AttesaDisco();
    dati_durevoli_ = Durevole(fd_);
    return dati_durevoli_;
  }
  bool NomeDurevole() const {
    return !durevole_ || CartellaDurevole(cartella_);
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
  bool Nomina() {
    if (!nome_.empty()) return true;
    return PrendiNomeNascosto(
        [this](const char* n) { return CollegaAnonimo(n); });
  }

  // Gives the file a hidden name of its own, made by |crea|, in a folder
  // where that name can be taken away again, by this run or by a signal
  // that ends it.
  template <typename Crea>
  bool PrendiNomeNascosto(const Crea& crea) {
    if (TieneLeVoci(cartella_)) return false;
    PreparaSegnali();
    SegnaliTrattenuti trattenuti;
    std::string nome;
    if (!CreaNascosto(cartella_, &nome, crea)) return false;
    PrendiNome(std::move(nome));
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

  // The file's own name, which a signal that ends the run removes.
  void PrendiNome(std::string nome) {
    nome_ = std::move(nome);
    g_da_togliere.store(nome_.c_str());
  }
  // The file's own name is no longer the file's: it was put in place.
  void DimenticaNome() {
    g_da_togliere.store(nullptr);
    nome_.clear();
  }
  void TogliNome() {
    if (nome_.empty()) return;
    unlink(nome_.c_str());
    DimenticaNome();
  }

  // The data of |sorgente| up to |dimensione|, its size when the copy
  // began, one stretch of data at a time, so that holes stay holes and the
  // copy takes time in proportion to the data. What is appended meanwhile
  // is left out; should the source shrink, the copy ends where it ends.
  bool CopiaDati(int sorgente, off_t dimensione) {
    totale_ = static_cast<std::uint64_t>(dimensione);
    Avanza(0);
    off_t inizio = 0;
    while (inizio < dimensione) {
      const off_t dati = lseek(sorgente, inizio, SEEK_DATA);
      if (dati < 0) {
        if (errno == ENXIO) break;  // no data past |inizio|
        // No map of the data here: all of it, to the end.
        if (inizio != 0 || !CopiaTratto(sorgente, 0, dimensione)) return false;
        break;
      }
      const off_t buco = std::min(lseek(sorgente, dati, SEEK_HOLE), dimensione);
      if (buco < 0 || !CopiaTratto(sorgente, dati, buco)) return false;
      inizio = buco;
    }
    // A hole at the end has no data to copy, but a size: the one the copy
    // began with, or less, should the source have shrunk to less.
    const off_t fine = std::min(lseek(sorgente, 0, SEEK_END), dimensione);
    return fine >= 0 && (fine <= scritto_ || ftruncate(fd_, fine) == 0);
  }

  // Copies the bytes of |sorgente| from |da| to |a| (or to its end, if that
  // comes first) to the same place of the new file: by the kernel where it
  // can (which also lets the file system share blocks), else through a
  // buffer.
  bool CopiaTratto(int sorgente, off_t da, off_t a) {
    off_t dentro = da, fuori = da;
    while (dentro < a) {
      const auto passo =
          static_cast<std::size_t>(std::min<off_t>(a - dentro, passo_));
      if (!con_buffer_) {
        const std::uint64_t prima =
            avanzamento_ != nullptr ? NanosecondiMonotoni() : 0;
        ssize_t n = copy_file_range(sorgente, &dentro, fd_, &fuori, passo, 0);
        if (n == 0) break;
        if (n > 0) {
          Misura(static_cast<std::uint64_t>(n), prima);
          Avanza(fuori);
          continue;
        }
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP &&
            errno != EINVAL) {
          return false;
        }
        con_buffer_ = true;  // not between these two: a buffer from now on
      }
      static char buffer[1 << 17];
      ssize_t letti =
          pread(sorgente, buffer, std::min(passo, sizeof buffer), dentro);
      if (letti == 0) break;
      if (letti < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      for (ssize_t scritti = 0; scritti < letti;) {
        ssize_t n =
            pwrite(fd_, buffer + scritti,
                   static_cast<std::size_t>(letti - scritti), fuori + scritti);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        scritti += n;
      }
      dentro += letti;
      fuori += letti;
      Avanza(fuori);
    }
    scritto_ = std::max(scritto_, fuori);
    return true;
  }

  // Tells how far the copy is, where someone is told: at the start, at
  // the end, and each MiB at most between, so that the buffer's steps do not
  // each read the clock.
  void Avanza(off_t fatti) {
    if (avanzamento_ == nullptr) return;
    const auto adesso = static_cast<std::uint64_t>(fatti);
    if (adesso != 0 && adesso != totale_ && adesso - detto_ < kOgniDetto) {
      return;
    }
    detto_ = adesso;
    avanzamento_->Avanza(adesso, totale_);
  }

  // Where someone is told how far the copy is, sizes the kernel's next
  // step to take about a quarter of a second at the pace of the one just
  // made, |copiati| bytes since |prima|: the copy comes back often enough
  // to be told, and not much more often than that.
  void Misura(std::uint64_t copiati, std::uint64_t prima) {
    if (avanzamento_ == nullptr) return;
    constexpr std::uint64_t kQuarto = 250'000'000;  // ns
    const std::uint64_t durata =
        std::max<std::uint64_t>(NanosecondiMonotoni() - prima, 1);
    const std::uint64_t passo = durata >= kQuarto
                                    ? copiati / (durata / kQuarto)
                                    : copiati * (kQuarto / durata);
    passo_ = std::clamp<off_t>(
        static_cast<off_t>(std::min<std::uint64_t>(passo, kPassoCopia)),
        kPassoMinimo, kPassoCopia);
  }

  bool Chiudi() {
    if (fd_ < 0) return true;
    int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

  // The most one kernel copy is asked for; where someone is told how far
  // the copy is, the first step, and the least.
  static constexpr off_t kPassoCopia = off_t{1} << 30;
  static constexpr off_t kPrimoPasso = off_t{16} << 20;
  static constexpr off_t kPassoMinimo = off_t{1} << 20;
  // How far the copy goes, at most, before it is told again.
  static constexpr std::uint64_t kOgniDetto = std::uint64_t{1} << 20;

  std::string cartella_;  // where the file is made
  bool durevole_;         // on stable storage before it stands in for another
  bool dati_durevoli_ = false;  // its data are on stable storage
  int fd_ = -1;                 // the file, while it is being written
  std::string nome_;            // its own name while it has one; else empty
  off_t scritto_ = 0;           // where the data written so far end
  struct stat origine_ = {};    // what the file was made from
  bool con_buffer_ = false;
  TAvanzamento* avanzamento_;  // told how far the copy is; may be null
  off_t passo_;                // what the kernel's next copy is asked for
  std::uint64_t totale_ = 0;   // the bytes to copy
  std::uint64_t detto_ = 0;    // how far the copy was when last told
};

// A copy, made complete by Prepara.
class TCopiaLinux final : public TFileDaCollocare {
 public:
  TCopiaLinux(const std::string& destinazione, TAvanzamento* avanzamento)
      : nuovo_(Cartella(destinazione), false, avanzamento) {}

  bool Prepara(const std::string& origine) {
    return nuovo_.Riempi(origine.c_str(), false);
  }

  TEsito Colloca(const TTesto& nome) override {
    return nuovo_.Colloca(nome.c_str());
  }

  bool Sostituisci(const TTesto& nome) override {
    return nuovo_.Sostituisci(nome.c_str(), nullptr);
  }

 private:
  TNuovoFile nuovo_;
};

// A move: a rename; to another file system a new file put in place, then
// the source removed.
class TSpostamentoLinux final : public TFileDaCollocare {
 public:
  TSpostamentoLinux(std::string origine, const std::string& destinazione,
                    TAvanzamento* avanzamento)
      : origine_(std::move(origine)),
        cartella_(Cartella(destinazione)),
        avanzamento_(avanzamento) {}

  TEsito Colloca(const TTesto& nome) override {
    if (nuovo_ == nullptr) {
      if (RinominaSenzaSostituire(origine_.c_str(), nome.c_str())) {
        return TEsito::kFatto;
      }
      if (errno == EEXIST) return TEsito::kOccupato;
      if (errno != EXDEV || !PreparaAltrove()) return TEsito::kFallito;
    }
    const TEsito esito = nuovo_->Colloca(nome.c_str());
    if (esito != TEsito::kFatto) return esito;
    if (nuovo_->AncoraOrigine(origine_.c_str()) &&
        unlink(origine_.c_str()) == 0) {
      return TEsito::kFatto;
    }
    unlink(nome.c_str());
    return TEsito::kFallito;
  }

  bool Sostituisci(const TTesto& nome) override {
    if (rename(origine_.c_str(), nome.c_str()) == 0) return true;
    return errno == EXDEV && PreparaAltrove() &&
           nuovo_->Sostituisci(nome.c_str(), origine_.c_str());
  }

 private:
  // Makes the new file on the other file system: a complete copy that
  // keeps what a move keeps, or a link for a link.
  bool PreparaAltrove() {
    nuovo_ = std::make_unique<TNuovoFile>(cartella_, true, avanzamento_);
    struct stat st;
    if (lstat(origine_.c_str(), &st) == 0 &&
        (S_ISLNK(st.st_mode) ? nuovo_->Collegamento(origine_.c_str(), st)
                             : nuovo_->Riempi(origine_.c_str(), true))) {
      return true;
    }
    nuovo_.reset();
    return false;
  }

  std::string origine_;
  std::string cartella_;  // where a new file is made
  TAvanzamento* avanzamento_;
  std::unique_ptr<TNuovoFile> nuovo_;
};

}  // namespace

std::unique_ptr<TFileDaCollocare> PreparaCopiaFile(
    const std::string& origine, const std::string& destinazione,
    TAvanzamento* avanzamento) {
  auto copia = std::make_unique<TCopiaLinux>(destinazione, avanzamento);
  if (!copia->Prepara(origine)) return nullptr;
  return copia;
}

std::unique_ptr<TFileDaCollocare> PreparaSpostamentoFile(
    const std::string& origine, const std::string& destinazione,
    TAvanzamento* avanzamento) {
  return std::make_unique<TSpostamentoLinux>(origine, destinazione,
                                             avanzamento);
}

std::uint64_t NanosecondiMonotoni() {
  timespec adesso;
  clock_gettime(CLOCK_MONOTONIC, &adesso);
  return static_cast<std::uint64_t>(adesso.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(adesso.tv_nsec);
}

bool MostraRigaErrore(std::string_view riga) {
  if (riga.empty() && !g_riga.load()) return true;
  // A signal that ends the run clears the line; so it must be caught.
  PreparaSegnali();
  std::string dati = "\r";
  dati += riga;
  dati += "\033[K";
  std::string_view resto = dati;
  while (!resto.empty()) {
    const ssize_t n = write(STDERR_FILENO, resto.data(), resto.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    resto.remove_prefix(static_cast<std::size_t>(n));
  }
  g_riga.store(!riga.empty());
  return true;
}

}  // namespace tolbex
