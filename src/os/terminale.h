// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_TERMINALE_H_
#define TOLBEX_OS_TERMINALE_H_

#include <memory>
#include <string_view>

namespace tolbex {

// What standard output turned out to be when the console channel opened it.
enum class TTipoUscita {
  kNonAperta,    // no usable handle: the channel stays closed
  kDispositivo,  // a character device: a terminal, a console, NUL, /dev/null
  kAltro,        // a disk file, a pipe, a socket
};

// The I/O error code of a write to a standard output that is not open.
constexpr int kCodiceNonAperta = 105;

// The console's side of the system, apart from its files (TSistema):
// standard output, standard error and the terminal that standard error may
// be. The real one talks to the running process's; tests hand the code
// above a fake, which keeps what each received.
class TTerminale {
 public:
  TTerminale() = default;
  TTerminale(const TTerminale&) = delete;
  TTerminale& operator=(const TTerminale&) = delete;
  virtual ~TTerminale() = default;

  // Looks at standard output; called once, by the first console write.
  virtual TTipoUscita ApriUscita() = 0;

  // Writes all of |dati| to standard output. Returns 0, or the system's
  // error code of the write that failed.
  virtual int ScriviUscita(std::string_view dati) = 0;

  // Writes all of |dati| to standard error, as far as it goes: a failure
  // there is ignored, as nothing is left to report it.
  virtual void ScriviErrore(std::string_view dati) = 0;

  // The width in columns of the terminal that standard error is, or 0 when
  // it is none (a pipe, a file, the null device, a closed descriptor). One
  // query of the system, made anew at each call.
  virtual int LarghezzaTerminale() = 0;

  // Shows |riga|, printable ASCII no wider than the terminal, on the last
  // line of standard error, in place of the one it showed before; the empty
  // text clears that line. Should the run be ended meanwhile by a signal
  // (Windows: Ctrl+C, Ctrl+Break, the console closed), the line is cleared
  // first. False when the write failed.
  // REQUIRES: no step is under way (TSistema::IniziaPasso): the line waits
  // for steps.
  virtual bool MostraRiga(std::string_view riga) = 0;
};

// The terminal of the running process.
std::unique_ptr<TTerminale> TerminaleReale();

}  // namespace tolbex

#endif  // TOLBEX_OS_TERMINALE_H_
