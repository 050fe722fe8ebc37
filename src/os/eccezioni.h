// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_ECCEZIONI_H_
#define TOLBEX_OS_ECCEZIONI_H_

#include <cstdint>
#include <string>
#include <utility>

namespace tolbex {

// A failure that nothing in the run handles. It travels up to main(), which
// writes the error report on standard error and ends with exit code 1.
// |indirizzo| is a code address inside the function that raised it; the
// report shows it as a position in the program.
class Exception {
 public:
  Exception(const char* nome_classe, std::string messaggio,
            std::uintptr_t indirizzo)
      : nome_classe_(nome_classe),
        messaggio_(std::move(messaggio)),
        indirizzo_(indirizzo) {}
  virtual ~Exception() = default;

  const char* NomeClasse() const { return nome_classe_; }
  const std::string& Messaggio() const { return messaggio_; }
  std::uintptr_t Indirizzo() const { return indirizzo_; }

 private:
  const char* nome_classe_;
  std::string messaggio_;
  std::uintptr_t indirizzo_;
};

// A write to standard output that failed, with the system's error code.
class EInOutError : public Exception {
 public:
  EInOutError(int codice, std::uintptr_t indirizzo);
};

// The numbering counter went past the largest signed 32-bit value.
class EIntOverflow : public Exception {
 public:
  explicit EIntOverflow(std::uintptr_t indirizzo)
      : Exception("EIntOverflow", "Integer overflow", indirizzo) {}
};

// Memory that the run could not have.
class EOutOfMemory : public Exception {
 public:
  explicit EOutOfMemory(std::uintptr_t indirizzo)
      : Exception("EOutOfMemory", "Out of memory", indirizzo) {}
};

// A date or time that cannot be encoded.
class EConvertError : public Exception {
 public:
  EConvertError(std::string messaggio, std::uintptr_t indirizzo)
      : Exception("EConvertError", std::move(messaggio), indirizzo) {}
};

// The address of a function, as the position a raised failure reports.
template <typename F>
std::uintptr_t IndirizzoDi(F* funzione) {
  return reinterpret_cast<std::uintptr_t>(funzione);
}

}  // namespace tolbex

#endif  // TOLBEX_OS_ECCEZIONI_H_
