// Copyright 2026 The tolbex developers.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "os/ascii.h"
#include "os/file_linux.h"
#include "os/nomi_linux.h"
#include "os/processo.h"
#include "os/segnali_linux.h"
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

bool HaLettere(std::string_view nome) {
  return std::any_of(nome.begin(), nome.end(), LetteraAscii<char>);
}

// |nome| with the case of its ASCII letters swapped.
std::string Scambiato(std::string_view nome) {
  std::string scambiato(nome);
  for (char& c : scambiato) {
    c = c == MaiuscolaAscii(c) ? MinuscolaAscii(c) : MaiuscolaAscii(c);
  }
  return scambiato;
}

// How the folder |cartella| compares names, from one of its entries that
// has an ASCII letter, with the case of its letters swapped: |scambiato|
// (empty where no entry has one), and whether the listing held that name as
// well. A folder that holds both forms tells them apart; one where the
// swapped name finds nothing does too; one where it finds an entry that was
// not listed under it (exFAT, FAT, SMB, ext4 or tmpfs with casefold)
// ignores case. False where the lookup failed otherwise.
bool Maiuscole(int cartella, const std::string& scambiato, bool listato,
               TMaiuscole* maiuscole) {
  *maiuscole = TMaiuscole::kDistinte;
  if (scambiato.empty()) {
    *maiuscole = TMaiuscole::kIgnorate;
    return true;
  }
  if (listato) return true;
  struct stat st;
  if (fstatat(cartella, scambiato.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    *maiuscole = TMaiuscole::kIgnorate;
    return true;
  }
  return errno == ENOENT;
}

class SistemaLinux final : public TSistema {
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

  TEsito Rinomina(const TTesto& origine, const TTesto& nome,
                  bool sostituendo) override {
    const TEsito esito =
        sostituendo
            ? (rename(origine.c_str(), nome.c_str()) == 0 ? TEsito::kFatto
                                                          : TEsito::kFallito)
            : RinominaSenzaSostituire(origine.c_str(), nome.c_str());
    return esito == TEsito::kFallito && errno == EXDEV ? TEsito::kAltroVolume
                                                       : esito;
  }

  TEsito Riserva(const TTesto& nome) override {
    if (tolbex::Riserva(nome.c_str())) return TEsito::kFatto;
    return errno == EEXIST ? TEsito::kOccupato : TEsito::kFallito;
  }

  void TogliRiserva(const TTesto& nome) override { unlink(nome.c_str()); }

  std::unique_ptr<TNuovoFile> NuovoFile(const TTesto& origine,
                                        const TTesto& destinazione,
                                        TScopo scopo) override {
    return NuovoFileLinux(origine, destinazione, scopo, this);
  }

  bool RimuoviSeIntatto(const TTesto& nome,
                        const TImpronta& impronta) override {
    struct stat st;
    return lstat(nome.c_str(), &st) == 0 && ImprontaDi(st) == impronta &&
           unlink(nome.c_str()) == 0;
  }

  void IniziaPasso() override { TrattieniSegnali(); }
  void FinisciPasso() override { RilasciaSegnali(); }

  int LarghezzaTerminale() override {
    winsize finestra;
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &finestra) != 0) return 0;
    // A terminal that does not know its size (a pseudo-terminal nobody
    // sized) is taken to have the usual 80 columns.
    return finestra.ws_col > 0 ? finestra.ws_col : 80;
  }

  // "\r", the line, and an erase to the end of the line, on descriptor 2;
  // only while the run is in the terminal's foreground, asked anew each
  // time (a job can be sent to the background and back): a background job
  // that writes to its terminal draws over the prompt, or is stopped.
  bool MostraRiga(std::string_view riga) override {
    assert(!SegnaliTrattenutiOra());
    if (riga.empty() && !riga_) return true;
    if (!InPrimoPiano()) return true;
    // A signal that ends the run clears the line; so it must be caught.
    PreparaSegnali();
    std::string dati = "\r";
    dati += riga;
    dati += "\033[K";
    if (ScriviTutto(STDERR_FILENO, dati) != 0) return false;
    riga_ = !riga.empty();
    RigaMostrata(riga_);
    return true;
  }

  bool StessoFile(const TTesto& a, const TTesto& b) override {
    struct stat st_a, st_b;
    return stat(a.c_str(), &st_a) == 0 && stat(b.c_str(), &st_b) == 0 &&
           st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
  }

  bool ElencaCartella(const TTesto& cartella, const TPerVoce& per_voce,
                      TMaiuscole* maiuscole) override {
    const int fd = open(cartella.empty() ? "." : cartella.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Large reads: a folder of 100,000 entries takes a dozen calls.
    constexpr std::size_t kDimensione = std::size_t{1} << 18;
    std::unique_ptr<char[]> buffer(new char[kDimensione]);
    bool completo = true;
    // The first name that holds an ASCII letter, with their case swapped,
    // and whether that name was listed too.
    std::string scambiato;
    bool listato = false;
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
        if (scambiato.empty()) {
          if (HaLettere(voce->d_name)) scambiato = Scambiato(voce->d_name);
        } else if (!listato) {
          listato = scambiato == voce->d_name;
        }
        per_voce(voce->d_name, tipo);
        i += voce->d_reclen;
      }
    }
    completo = completo && Maiuscole(fd, scambiato, listato, maiuscole);
    close(fd);
    return completo;
  }

  bool InterrogaVolume(const TTesto& cartella) override {
    struct statfs volume;
    return statfs(cartella.empty() ? "." : cartella.c_str(), &volume) == 0;
  }

  // CLOCK_MONOTONIC, which the vDSO reads without a system call.
  std::uint64_t Nanosecondi() override {
    timespec adesso;
    clock_gettime(CLOCK_MONOTONIC, &adesso);
    return static_cast<std::uint64_t>(adesso.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(adesso.tv_nsec);
  }

  bool LeggiMomentoLocale(TMomentoLocale* momento) override {
    timespec adesso;
    tm locale;
    if (clock_gettime(CLOCK_REALTIME, &adesso) != 0 ||
        localtime_r(&adesso.tv_sec, &locale) == nullptr ||
        locale.tm_year > 9999 - 1900) {  // the date encoding ends at 9999
      return false;
    }
    momento->anno = locale.tm_year + 1900;
    momento->mese = locale.tm_mon + 1;
    momento->giorno = locale.tm_mday;
    momento->ora = locale.tm_hour;
    momento->minuto = locale.tm_min;
    // A leap second (60, in the "right/" zones) reads as 59, the second a
    // Windows clock gives then.
    momento->secondo = std::min(locale.tm_sec, 59);
    momento->millisecondo = static_cast<int>(adesso.tv_nsec / 1'000'000);
    return true;
  }

 private:
  bool riga_ = false;  // whether a line of MostraRiga shows
};

// True for the characters that a name must not bring to the terminal: the
// control characters, and those that change the direction or the lines of
// the text around them (U+202E can make a name read backwards).
bool EControllo(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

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
  static SistemaLinux sistema;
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
  return TTesto(nome.substr(InizioNome(nome)));
}

std::uint32_t PosizioneNelProgramma(std::uintptr_t indirizzo) {
  return static_cast<std::uint32_t>(
      indirizzo - reinterpret_cast<std::uintptr_t>(&__executable_start));
}

void ScriviErrore(std::string_view dati) {
  ScriviTutto(STDERR_FILENO, dati);  // failure ignored: nowhere left to say it
}

}  // namespace tolbex
