// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The process on Linux (processo.h): start-up, the command line, the
// encodings, the parts of the error report.

#include "os/processo_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/processo.h"
#include "os/testo.h"
#include "os/utf.h"

// Linker-defined start of the program image (GNU ld, static and PIE alike).
extern "C" char __executable_start;  // NOLINT: the linker's own name

namespace tolbex {

namespace {

// Which of descriptors 0, 1, 2 were closed when the process started.
bool g_chiuso[3] = {false, false, false};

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

bool StandardChiuso(int fd) { return g_chiuso[fd]; }

void PreparaProcesso() {
  // A descriptor among 0, 1, 2 left closed would be taken by the first file
  // the run opens, and the outcome line written into it. One call looks at
  // all three: poll marks a closed descriptor POLLNVAL.
  pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  if (poll(standard, 3, 0) > 0) {
    for (int fd = 0; fd <= 2; ++fd) {
      if ((standard[fd].revents & POLLNVAL) == 0) continue;
      g_chiuso[fd] = true;
      // The lower descriptors are open by now, so this takes |fd|.
      static_cast<void>(open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY));
    }
  }
  // A reader of standard output that went away makes the write fail, as
  // the console channel expects, instead of ending the process.
  static_cast<void>(signal(SIGPIPE, SIG_IGN));
  // A file-size limit makes a copy, or the output to a file, fail (and the
  // copy be undone) instead of killing the process half way.
  static_cast<void>(signal(SIGXFSZ, SIG_IGN));
}

bool LeggiRigaComando(TTesto* /*riga*/) { return false; }

std::string InPaginaCodice(const TTesto& testo, TPaginaCodice pagina) {
  if (pagina == TPaginaCodice::k850) return Utf8Pulito(testo);
  return testo;
}

TTesto NomeMostrabile(const TTesto& nome) { return Utf8Pulito(nome); }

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

TTesto TestoDelSistema(int codice) {
  // The run never sets its locale: the user's is read here, as the one
  // run in many that fails on a terminal needs it.
  const locale_t lingua = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "",
                                    static_cast<locale_t>(nullptr));
  if (lingua == static_cast<locale_t>(nullptr)) return strerror(codice);
  TTesto testo = strerror_l(codice, lingua);
  freelocale(lingua);
  return testo;
}

}  // namespace tolbex
