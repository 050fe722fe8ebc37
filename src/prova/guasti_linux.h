// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_PROVA_GUASTI_LINUX_H_
#define TOLBEX_PROVA_GUASTI_LINUX_H_

#include <linux/filter.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "os/testo.h"

namespace tolbex {

// Tests that make the system behave as some file systems or moments would:
// a case runs in a child process under a seccomp filter that makes chosen
// system calls fail, or holds them while the test acts. Linux only.

// One system call made to fail with |errore|: every call of |numero|, or,
// with |argomento| at 0 or more, only the calls whose argument of that index
// is |valore| (the pointer to one name, say), or with |tranne| is not.
struct TGuasto {
  long numero;
  int errore;
  int argomento = -1;
  std::uint64_t valore = 0;
  bool tranne = false;
};

// The pointer |nome| passes to the system, as a system call's argument:
// its last part, which the *at calls take beside its folder's descriptor.
std::uint64_t Puntatore(const TTesto& nome);

// The exit code of a child process that cannot be set up for its case; a
// case may end its child with it too.
constexpr int kSenzaFiltro = 2;

// The seccomp program that makes the calls of |guasti| fail, each with its
// |errore|, and lets every other call through.
std::vector<sock_filter> FiltroGuasti(const std::vector<TGuasto>& guasti);

// Runs |prova| in a child process in which the calls of |guasti| fail, and
// gives what it returned; nothing where no seccomp filter can be set, or
// where |prova| ends the child with kSenzaFiltro.
std::optional<bool> ConGuasti(const std::vector<TGuasto>& guasti,
                              const std::function<bool()>& prova);

// Runs |prova| in a child process in which each call that |soste| choose
// (as TGuasto chooses them; |errore| unused) waits while |azione| runs on
// another thread of the child, told the call's number, and then goes on:
// the test acts at that very call, whatever the machine's load. Gives what
// |prova| returned, and in |*fatte| how many calls waited; nothing where no
// seccomp listener can be set up.
std::optional<bool> ConSoste(const std::vector<TGuasto>& soste,
                             const std::function<void(long numero)>& azione,
                             const std::function<bool()>& prova, int* fatte);

#define SALTA_SENZA_SECCOMP(esito)                                   \
  if (!(esito))                                                      \
  GTEST_SKIP() << "the child process cannot be set up here (seccomp" \
                  " filter, mount namespace)"

}  // namespace tolbex

#endif  // TOLBEX_PROVA_GUASTI_LINUX_H_
