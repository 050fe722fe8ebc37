// Copyright 2026 The tolbex developers.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

// The new file of a copy, written in the target's folder and invisible under
// the target's name until it is complete and put in place. Removed if it is
// never put in place.
class Temporaneo {
 public:
  Temporaneo() = default;
  Temporaneo(const Temporaneo&) = delete;
  Temporaneo& operator=(const Temporaneo&) = delete;
  ~Temporaneo() {
    if (fd_ >= 0) close(fd_);
    if (!nome_.empty()) unlink(nome_.c_str());
  }

  // Copies the regular file |origine| into a new file beside |destinazione|:
  // unnamed (O_TMPFILE) when |anonimo| and the file system allows it, else
  // under a unique name. Carries over the permission bits and the
  // modification time.
  bool Riempi(const char* origine, const std::string& destinazione,
              bool anonimo) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int sorgente = open(origine, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (sorgente < 0) return false;
    struct stat st;
    bool riuscito = fstat(sorgente, &st) == 0 && S_ISREG(st.st_mode) &&
                    Crea(Cartella(destinazione), anonimo) &&
                    CopiaDati(sorgente);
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
      std::string percorso = "/proc/self/fd/" + std::to_string(fd_);
      bool collegato =
          linkat(AT_FDCWD, percorso.c_str(), AT_FDCWD, destinazione,
                 AT_SYMLINK_FOLLOW) == 0 ||
          (errno == ENOENT &&  // no /proc: needs CAP_DAC_READ_SEARCH
           linkat(fd_, "", AT_FDCWD, destinazione, AT_EMPTY_PATH) == 0);
      if (!collegato) return false;
      if (Chiudi()) return true;
      unlink(destinazione);
      return false;
    }
    if (!Chiudi()) return false;
    if (renameat2(AT_FDCWD, nome_.c_str(), AT_FDCWD, destinazione,
                  RENAME_NOREPLACE) == 0) {
      nome_.clear();
      return true;
    }
    if (errno != EINVAL) return false;
    // The file system does not know the flag; a link never replaces either.
    // The temporary name goes with the destructor.
    return link(nome_.c_str(), destinazione) == 0;
  }

  // Puts the complete file in the place of |destinazione| in one step.
  bool Sostituisci(const char* destinazione) {
    if (!Chiudi() || rename(nome_.c_str(), destinazione) != 0) return false;
    nome_.clear();
    return true;
  }

 private:
  bool Crea(const std::string& cartella, bool anonimo) {
    if (anonimo) {
      fd_ = open(cartella.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (fd_ >= 0) return true;
    }
    std::string modello = cartella + "/.tolbex-XXXXXX";
    fd_ = mkostemp(modello.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    nome_ = modello;
    return true;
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
  std::string nome_;  // of a named temporary; empty when unnamed or placed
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
    return nuovo.Riempi(origine.c_str(), destinazione, true) &&
           nuovo.Colloca(destinazione.c_str());
  }

  bool Sostituisci(const TTesto& origine, const TTesto& destinazione,
                   bool copia) override {
    if (!copia) {
      if (rename(origine.c_str(), destinazione.c_str()) == 0) return true;
      if (errno != EXDEV) return false;
    }
    Temporaneo nuovo;
    if (!nuovo.Riempi(origine.c_str(), destinazione, false) ||
        !nuovo.Sostituisci(destinazione.c_str())) {
      return false;
    }
    // A move across file systems: the target is new, the source must go.
    return copia || unlink(origine.c_str()) == 0;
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
