// Copyright 2026 The tolbex developers.

#ifndef TOLBEX_OS_SISTEMA_H_
#define TOLBEX_OS_SISTEMA_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "os/testo.h"

namespace tolbex {

// What standard output turned out to be when the console channel opened it.
enum class TTipoUscita {
  kNonAperta,    // no usable handle: the channel stays closed
  kDispositivo,  // a character device: a terminal, a console, NUL, /dev/null
  kAltro,        // a disk file, a pipe, a socket
};

// The I/O error code of a write to a standard output that is not open.
constexpr int kCodiceNonAperta = 105;

// The operating-system services the tool works through. The real one talks
// to the system; tests hand the code above a fake.
class TSistema {
 public:
  TSistema() = default;
  TSistema(const TSistema&) = delete;
  TSistema& operator=(const TSistema&) = delete;
  virtual ~TSistema() = default;

  // Looks at standard output; called once, by the first console write.
  virtual TTipoUscita ApriUscita() = 0;

  // Writes all of |dati| to standard output. Returns 0, or the system's
  // error code of the write that failed.
  virtual int ScriviUscita(std::string_view dati) = 0;
};

// The system of the running process.
TSistema& SistemaReale();

// Start-up work, once, before anything else. POSIX: a closed descriptor 0, 1
// or 2 is opened on /dev/null so that no file the tool opens can take its
// number (a closed standard output still counts as not open), and SIGPIPE is
// ignored so that a reader that went away is an ordinary write failure.
// Windows: reads the ANSI code page.
void PreparaProcesso();

// Windows: the process's command line as one text, and true. POSIX: false;
// the arguments arrive already split in argv.
bool LeggiRigaComando(TTesto* riga);

// The narrow encodings of the console.
enum class TPaginaCodice {
  kAnsi,  // the process's ANSI code page, read at start-up
  k850,   // code page 850, for lines that show a file name
  kOem,   // the system's OEM code page, for the error report
};

// |testo| in |pagina|. Windows converts with the system's best-fit and
// default characters. POSIX stands UTF-8 in for every code page and passes
// the bytes through, except that for k850 each ill-formed part of the UTF-8
// and each control character becomes one "?", so that a name can neither
// garble nor drive the terminal.
std::string InPaginaCodice(const TTesto& testo, TPaginaCodice pagina);

// True when |codice|, an error code of a console write, means that access
// was denied (Windows: 5; POSIX: EACCES, EPERM).
bool CodiceAccessoNegato(int codice);

// The running program's file name, without its folders.
TTesto NomeProgramma();

// |indirizzo|, a code address, as an offset in the program image.
std::uint32_t PosizioneNelProgramma(std::uintptr_t indirizzo);

// Writes |dati| to standard error; failures are ignored.
void ScriviErrore(std::string_view dati);

}  // namespace tolbex

#endif  // TOLBEX_OS_SISTEMA_H_
