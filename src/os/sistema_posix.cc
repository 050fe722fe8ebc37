// Copyright 2026 The tolbex developers.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "os/sistema.h"
#include "os/testo.h"
#include "os/utf.h"

// Linker-defined start of the program image (GNU ld, static and PIE alike).
extern "C" char __executable_start;  // NOLINT: the linker's own name

namespace tolbex {

namespace {

// Which of descriptors 0, 1, 2 were closed when the process started.
bool g_chiuso[3] = {false, false, false};

// Writes all of |dati| to |fd|, going on after short writes and signals.
// Returns 0 or errno.
int ScriviTutto(int fd, std::string_view dati) {
  while (!dati.empty()) {
    ssize_t n = write(fd, dati.data(), dati.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    dati.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// The folder that holds |nome|, as a path to open.
std::string Cartella(const std::string& nome) {
  std::size_t barra = nome.rfind('/');
  if (barra == std::string::npos) return ".";
  return barra == 0 ? "/" : nome.substr(0, barra);
}

// The signals that end the run at a user's or the system's request. A named
// temporary must not outlive them.
constexpr int kSegnaliDiFine[] = {SIGHUP, SIGINT, SIGTERM};

// The named temporary that such a signal removes before the process ends;
// null when there is none.
std::atomic<const char*> g_da_togliere{nullptr};

extern "C" void TogliTemporaneo(int segnale) {
  const char* nome = g_da_togliere.load();
  if (nome != nullptr) unlink(nome);
  // Then the signal's own action, which ends the process once this returns.
  static_cast<void>(signal(segnale, SIG_DFL));
  static_cast<void>(raise(segnale));
}

// Makes the signals above remove the named temporary first; those that the
// user set to be ignored stay ignored. Once per process.
void PreparaSegnali() {
  static bool preparati = false;
  if (preparati) return;
  preparati = true;
  struct sigaction azione = {};
  azione.sa_handler = TogliTemporaneo;
  sigemptyset(&azione.sa_mask);
  for (int segnale : kSegnaliDiFine) sigaddset(&azione.sa_mask, segnale);
  for (int segnale : kSegnaliDiFine) {
    struct sigaction attuale;
    if (sigaction(segnale, nullptr, &attuale) == 0 &&
        attuale.sa_handler == SIG_DFL) {
      sigaction(segnale, &azione, nullptr);
    }
  }
}

// Holds the signals above back while it lives: steps that must all run, or
// be undone together, are not cut in half; a signal that comes meanwhile
// acts afterwards.
class SegnaliTrattenuti {
 public:
  SegnaliTrattenuti() {
    sigset_t segnali;
    sigemptyset(&segnali);
    for (int segnale : kSegnaliDiFine) sigaddset(&segnali, segnale);
    sigprocmask(SIG_BLOCK, &segnali, &prima_);
  }
  SegnaliTrattenuti(const SegnaliTrattenuti&) = delete;
  SegnaliTrattenuti& operator=(const SegnaliTrattenuti&) = delete;
  ~SegnaliTrattenuti() { sigprocmask(SIG_SETMASK, &prima_, nullptr); }

 private:
  sigset_t prima_;
};

// A name in |cartella| for a hidden file of the tool's: ".tolbex-" and six
// random letters and digits. It may be taken; callers create it exclusively.
std::string NomeNascosto(const std::string& cartella) {
  static constexpr std::string_view kSegni =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char caso[6];
  if (getrandom(caso, sizeof caso, GRND_NONBLOCK) !=
      static_cast<ssize_t>(sizeof caso)) {
    timespec adesso;
    clock_gettime(CLOCK_MONOTONIC, &adesso);
    auto misto = static_cast<std::uint64_t>(adesso.tv_nsec) ^
                 (static_cast<std::uint64_t>(getpid()) << 20);
    for (unsigned char& c : caso) {
      c = static_cast<unsigned char>(misto);
      misto = misto * 6364136223846793005u + 1442695040888963407u;
    }
  }
  std::string nome = cartella + "/.tolbex-";
  for (unsigned char c : caso) nome.push_back(kSegni[c % kSegni.size()]);
  return nome;
}

// Calls |crea| with new hidden names until one is not taken. Returns that
// name in |nome|, or false when |crea| fails for another reason.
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

// The new file of a copy, written in the target's folder and invisible under
// the target's name until it is complete and put in place. Whatever name it
// had of its own goes when it is never put in place.
class Temporaneo {
 public:
  Temporaneo() = default;
  Temporaneo(const Temporaneo&) = delete;
  Temporaneo& operator=(const Temporaneo&) = delete;
  ~Temporaneo() {
    if (fd_ >= 0) close(fd_);
    TogliNome();
  }

  // Copies the regular file |origine| into a new file beside |destinazione|:
  // unnamed (O_TMPFILE) where the file system allows, else under a hidden
  // name. Carries over the permission bits and the modification time.
  bool Riempi(const char* origine, const std::string& destinazione) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int sorgente = open(origine, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (sorgente < 0) return false;
    struct stat st;
    bool riuscito = fstat(sorgente, &st) == 0 && S_ISREG(st.st_mode) &&
                    Crea(Cartella(destinazione)) && CopiaDati(sorgente);
    close(sorgente);
    if (!riuscito) return false;
    // The bits and the time are carried over where the file system can hold
    // them; where it cannot, the copy is still whole. Set-user and
    // set-group bits are not: the copy belongs to whoever made it.
    fchmod(fd_, st.st_mode & 0777);
    const struct timespec tempi[2] = {{0, UTIME_OMIT}, st.st_mtim};
    futimens(fd_, tempi);
    return true;
  }

  // Gives the complete file the name |destinazione|, which is never
  // replaced.
  bool Colloca(const char* destinazione) {
    if (nome_.empty()) {
      if (!CollegaAnonimo(destinazione)) return false;
      if (Chiudi()) return true;
      unlink(destinazione);
      return false;
    }
    if (!Chiudi()) return false;
    if (renameat2(AT_FDCWD, nome_.c_str(), AT_FDCWD, destinazione,
                  RENAME_NOREPLACE) == 0) {
      DimenticaNome();
      return true;
    }
    if (errno != EINVAL) return false;
    // The file system does not know the flag; a link never replaces either.
    // The temporary name goes with the destructor.
    return link(nome_.c_str(), destinazione) == 0;
  }

  // Puts the complete file in the place of the existing |destinazione| in
  // one step. With |origine|, the source of a move, that is removed too, and
  // should removing it fail the old target is put back: either both steps
  // happen or neither.
  bool Sostituisci(const char* destinazione, const char* origine) {
    SegnaliTrattenuti trattenuti;
    if (!Nomina() || !Chiudi()) return false;
    if (origine == nullptr) {
      if (rename(nome_.c_str(), destinazione) != 0) return false;
      DimenticaNome();
      return true;
    }
    // The old target stays under a hidden name until the source is gone:
    // swapped with the copy in one step, where the file system can, else
    // moved aside just before the copy takes its place.
    std::string vecchio;
    if (renameat2(AT_FDCWD, nome_.c_str(), AT_FDCWD, destinazione,
                  RENAME_EXCHANGE) == 0) {
      vecchio = nome_;
    } else {
      if (errno != EINVAL && errno != ENOSYS) return false;
      auto segnaposto = [](const char* nome) {
        int fd = open(nome, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        return fd >= 0 && close(fd) == 0;
      };
      if (!CreaNascosto(cartella_, &vecchio, segnaposto)) return false;
      if (rename(destinazione, vecchio.c_str()) != 0) {
        unlink(vecchio.c_str());
        return false;
      }
      if (rename(nome_.c_str(), destinazione) != 0) {
        static_cast<void>(rename(vecchio.c_str(), destinazione));
        return false;
      }
    }
    DimenticaNome();  // now the old target's name, or no one's
    if (unlink(origine) == 0) {
      unlink(vecchio.c_str());
      return true;
    }
    // The old target back in its place; the copy goes with it. Should even
    // this fail, the old target is still whole, under its hidden name.
    static_cast<void>(rename(vecchio.c_str(), destinazione));
    return false;
  }

 private:
  bool Crea(const std::string& cartella) {
    cartella_ = cartella;
    fd_ = open(cartella.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) return true;
    // No unnamed files here: a hidden name, which must be one that can be
    // taken away again, by this run or by a signal that ends it.
    if (TieneLeVoci(cartella)) return false;
    PreparaSegnali();
    SegnaliTrattenuti trattenuti;
    std::string nome;
    auto crea = [this](const char* n) {
      fd_ = open(n, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
      return fd_ >= 0;
    };
    if (!CreaNascosto(cartella, &nome, crea)) return false;
    PrendiNome(std::move(nome));
    return true;
  }

  // Gives an unnamed file a hidden name of its own; a named one has it.
  bool Nomina() {
    if (!nome_.empty()) return true;
    if (TieneLeVoci(cartella_)) return false;
    PreparaSegnali();
    std::string nome;
    auto collega = [this](const char* n) { return CollegaAnonimo(n); };
    if (!CreaNascosto(cartella_, &nome, collega)) return false;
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

  // All the data of |sorgente|, moved by the kernel where it can (which also
  // lets the file system share blocks), else through a buffer.
  bool CopiaDati(int sorgente) const {
    bool copiato = false;
    for (;;) {
      ssize_t n =
          copy_file_range(sorgente, nullptr, fd_, nullptr, kPassoCopia, 0);
      if (n == 0) return true;
      if (n > 0) {
        copiato = true;
        continue;
      }
      if (errno == EINTR) continue;
      if (copiato || (errno != EXDEV && errno != ENOSYS &&
                      errno != EOPNOTSUPP && errno != EINVAL)) {
        return false;
      }
      break;
    }
    static char buffer[1 << 17];
    for (;;) {
      ssize_t letti = read(sorgente, buffer, sizeof buffer);
      if (letti == 0) return true;
      if (letti < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (ScriviTutto(fd_, std::string_view(
                               buffer, static_cast<std::size_t>(letti))) != 0) {
        return false;
      }
    }
  }

  bool Chiudi() {
    int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

  static constexpr std::size_t kPassoCopia = std::size_t{1} << 30;

  int fd_ = -1;
  std::string cartella_;  // where the file is made
  std::string nome_;      // its own name while it has one; else empty
};

class SistemaPosix final : public TSistema {
 public:
  TTipoUscita ApriUscita() override {
    struct stat st;
    if (g_chiuso[STDOUT_FILENO] || fstat(STDOUT_FILENO, &st) != 0) {
      return TTipoUscita::kNonAperta;
    }
    return S_ISCHR(st.st_mode) ? TTipoUscita::kDispositivo
                               : TTipoUscita::kAltro;
  }

  int ScriviUscita(std::string_view dati) override {
    return ScriviTutto(STDOUT_FILENO, dati);
  }

  bool EsisteFile(const TTesto& nome) override {
    struct stat st;
    if (stat(nome.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
      case ENAMETOOLONG:
      case ELOOP:
        return false;
      default:
        // Cannot tell (a folder without search permission on the way of a
        // link, an I/O error): an entry that is there and is not a folder
        // counts, so that nothing is replaced by mistake.
        return lstat(nome.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    }
  }

  bool Sposta(const TTesto& origine, const TTesto& destinazione) override {
    const char* da = origine.c_str();
    const char* a = destinazione.c_str();
    if (renameat2(AT_FDCWD, da, AT_FDCWD, a, RENAME_NOREPLACE) == 0) {
      return true;
    }
    if (errno == EINVAL) {
      // The file system does not know the flag; a link never replaces.
      if (link(da, a) == 0) {
        if (unlink(da) == 0) return true;
        unlink(a);
        return false;
      }
    }
    if (errno != EXDEV) return false;
    // Across file systems: the source goes only once the copy is complete.
    if (!Copia(origine, destinazione)) return false;
    if (unlink(da) == 0) return true;
    unlink(a);
    return false;
  }

  bool Copia(const TTesto& origine, const TTesto& destinazione) override {
    Temporaneo nuovo;
    return nuovo.Riempi(origine.c_str(), destinazione) &&
           nuovo.Colloca(destinazione.c_str());
  }

  bool Sostituisci(const TTesto& origine, const TTesto& destinazione,
                   bool copia) override {
    if (!copia) {
      if (rename(origine.c_str(), destinazione.c_str()) == 0) return true;
      if (errno != EXDEV) return false;
    }
    Temporaneo nuovo;
    return nuovo.Riempi(origine.c_str(), destinazione) &&
           nuovo.Sostituisci(destinazione.c_str(),
                             copia ? nullptr : origine.c_str());
  }

  bool StessoFile(const TTesto& a, const TTesto& b) override {
    struct stat st_a, st_b;
    return stat(a.c_str(), &st_a) == 0 && stat(b.c_str(), &st_b) == 0 &&
           st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
  }

  bool ElencaCartella(const TTesto& cartella,
                      const TPerVoce& per_voce) override {
    const int fd = open(cartella.empty() ? "." : cartella.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Large reads: a folder of 100,000 entries takes a dozen calls.
    constexpr std::size_t kDimensione = std::size_t{1} << 18;
    std::unique_ptr<char[]> buffer(new char[kDimensione]);
    bool completo = true;
    for (;;) {
      const long letti = syscall(SYS_getdents64, fd, buffer.get(), kDimensione);
      if (letti <= 0) {
        completo = letti == 0;
        break;
      }
      for (long i = 0; i < letti;) {
        const auto* voce = reinterpret_cast<const dirent64*>(buffer.get() + i);
        TTipoVoce tipo = TTipoVoce::kFile;
        if (voce->d_type == DT_DIR) {
          tipo = TTipoVoce::kCartella;
        } else if (voce->d_type == DT_LNK || voce->d_type == DT_UNKNOWN) {
          tipo = TTipoVoce::kDaSondare;
        }
        per_voce(voce->d_name, tipo);
        i += voce->d_reclen;
      }
    }
    close(fd);
    return completo;
  }

  bool LeggiOraLocale(TOraLocale* ora) override {
    timespec adesso;
    tm locale;
    if (clock_gettime(CLOCK_REALTIME, &adesso) != 0 ||
        localtime_r(&adesso.tv_sec, &locale) == nullptr ||
        locale.tm_year > 9999 - 1900) {  // the date encoding ends at 9999
      return false;
    }
    ora->anno = locale.tm_year + 1900;
    ora->mese = locale.tm_mon + 1;
    ora->giorno = locale.tm_mday;
    ora->ora = locale.tm_hour;
    ora->minuto = locale.tm_min;
    ora->secondo = locale.tm_sec;  // 60 in a leap second, with "right/" zones
    ora->millisecondo = static_cast<int>(adesso.tv_nsec / 1'000'000);
    return true;
  }
};

bool EControllo(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

std::string Utf8Pulito(std::string_view s) {
  std::string risultato;
  risultato.reserve(s.size());
  while (!s.empty()) {
    char32_t punto = 0;
    int n = LeggiUtf8(s, &punto);
    if (n < 0 || EControllo(punto)) {
      risultato.push_back('?');
    } else {
      risultato.append(s.substr(0, static_cast<std::size_t>(n)));
    }
    s.remove_prefix(static_cast<std::size_t>(n < 0 ? -n : n));
  }
  return risultato;
}

}  // namespace

TTesto TestoUtf8(std::string_view utf8) { return TTesto(utf8); }

std::u16string InUtf16(const TTesto& testo) { return Utf16DaByte(testo); }

TTesto DaUtf16(std::u16string_view testo) { return ByteDaUtf16(testo); }

TSistema& SistemaReale() {
  static SistemaPosix sistema;
  return sistema;
}

void PreparaProcesso() {
  // One call looks at all three: poll marks a closed descriptor POLLNVAL.
  pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  if (poll(standard, 3, 0) > 0) {
    for (int fd = 0; fd <= 2; ++fd) {
      if ((standard[fd].revents & POLLNVAL) == 0) continue;
      g_chiuso[fd] = true;
      // The lower descriptors are open by now, so this takes |fd|.
      static_cast<void>(open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY));
    }
  }
  static_cast<void>(signal(SIGPIPE, SIG_IGN));
  // A file-size limit makes a copy fail (and be undone) instead of killing
  // the process half way.
  static_cast<void>(signal(SIGXFSZ, SIG_IGN));
}

bool LeggiRigaComando(TTesto* /*riga*/) { return false; }

std::string InPaginaCodice(const TTesto& testo, TPaginaCodice pagina) {
  if (pagina == TPaginaCodice::k850) return Utf8Pulito(testo);
  return testo;
}

bool CodiceAccessoNegato(int codice) {
  return codice == EACCES || codice == EPERM;
}

TTesto NomeProgramma() {
  char percorso[4096];
  ssize_t n = readlink("/proc/self/exe", percorso, sizeof percorso);
  if (n <= 0) return "tolbex";
  std::string_view nome(percorso, static_cast<std::size_t>(n));
  std::size_t barra = nome.rfind('/');
  if (barra != std::string_view::npos) nome.remove_prefix(barra + 1);
  return TTesto(nome);
}

std::uint32_t PosizioneNelProgramma(std::uintptr_t indirizzo) {
  return static_cast<std::uint32_t>(
      indirizzo - reinterpret_cast<std::uintptr_t>(&__executable_start));
}

void ScriviErrore(std::string_view dati) {
  ScriviTutto(STDERR_FILENO, dati);  // failure ignored: nowhere left to say it
}

}  // namespace tolbex
