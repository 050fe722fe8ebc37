// Copyright 2026 The tolbex developers.

#include "os/sistema.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/testo.h"

// Linker-defined start of the program image (GNU ld, static and PIE alike).
extern "C" char __executable_start;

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
};

bool EControllo(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Length of the well-formed UTF-8 sequence at the start of |s|, or, when it
// is ill-formed, of its maximal ill-formed subpart given as a negative number
// (the count of bytes that one replacement character stands for). Sets
// |*punto| to the code point of a well-formed sequence.
int Sequenza(std::string_view s, char32_t* punto) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  if (c < 0x80) {
    *punto = c;
    return 1;
  }
  int lunghezza;
  unsigned char basso = 0x80, alto = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    lunghezza = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    lunghezza = 3;
    if (c == 0xE0) basso = 0xA0;
    if (c == 0xED) alto = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    lunghezza = 4;
    if (c == 0xF0) basso = 0x90;
    if (c == 0xF4) alto = 0x8F;
  } else {
    return -1;
  }
  char32_t valore = c & (0x7F >> lunghezza);
  for (int i = 1; i < lunghezza; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return -i;
    unsigned char seguito = b(static_cast<std::size_t>(i));
    if (seguito < basso || seguito > alto) return -i;
    basso = 0x80;
    alto = 0xBF;
    valore = (valore << 6) | (seguito & 0x3F);
  }
  *punto = valore;
  return lunghezza;
}

std::string Utf8Pulito(std::string_view s) {
  std::string risultato;
  risultato.reserve(s.size());
  while (!s.empty()) {
    char32_t punto = 0;
    int n = Sequenza(s, &punto);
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

TSistema& SistemaReale() {
  static SistemaPosix sistema;
  return sistema;
}

void PreparaProcesso() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      g_chiuso[fd] = true;
      // The lower descriptors are open by now, so this takes |fd|.
      open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
  }
  signal(SIGPIPE, SIG_IGN);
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
