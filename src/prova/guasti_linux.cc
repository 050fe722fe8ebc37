// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "prova/guasti_linux.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tolbex {

namespace {

// A seccomp program that answers each call of |regole| with its action
// (a failure, or a hand-over to the listener) and lets every other call
// through.
std::vector<sock_filter> Filtro(
    const std::vector<std::pair<TGuasto, std::uint32_t>>& regole) {
  // An argument is 64 bits in the processor's byte order: its low half
  // comes first where the low bytes do.
  constexpr std::size_t kBassa =
      std::endian::native == std::endian::little ? 0 : 4;
  std::vector<sock_filter> filtro;
  auto carica = [&filtro](std::size_t dove) {
    filtro.push_back(
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(dove)));
  };
  // Skips |se_si| steps when the value loaded is |atteso|, else |se_no|.
  auto se_vale = [&filtro](std::uint64_t atteso, std::uint8_t se_si,
                           std::uint8_t se_no) {
    filtro.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K,
                              static_cast<std::uint32_t>(atteso), se_si,
                              se_no));
  };
  for (const auto& [g, azione] : regole) {
    const bool con_argomento = g.argomento >= 0;
    carica(offsetof(seccomp_data, nr));
    se_vale(static_cast<std::uint64_t>(g.numero), 0, con_argomento ? 5 : 1);
    if (con_argomento) {
      // Then the action, or the step past it.
      const std::size_t argomento = offsetof(seccomp_data, args) +
                                    8 * static_cast<std::size_t>(g.argomento);
      carica(argomento + kBassa);
      se_vale(g.valore & 0xFFFFFFFFu, 0, g.tranne ? 2 : 3);
      carica(argomento + 4 - kBassa);
      se_vale(g.valore >> 32, g.tranne ? 1 : 0, g.tranne ? 0 : 1);
    }
    filtro.push_back(BPF_STMT(BPF_RET | BPF_K, azione));
  }
  filtro.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return filtro;
}

// Runs |figlio| in a child process, which ends with its result: 0 or 1 for
// |prova|'s answer, kSenzaFiltro when it could not be set up.
std::optional<bool> NelFiglio(const std::function<int()>& figlio) {
  const pid_t pid = fork();
  if (pid == 0) _exit(figlio());
  int stato = 0;
  if (pid < 0 || waitpid(pid, &stato, 0) != pid) {
    ADD_FAILURE() << "no child process";
    return false;
  }
  if (WIFEXITED(stato) && WEXITSTATUS(stato) == kSenzaFiltro) {
    return std::nullopt;
  }
  if (!WIFEXITED(stato) || WEXITSTATUS(stato) > 1) {
    ADD_FAILURE() << "the child process ended with status " << stato;
    return false;
  }
  return WEXITSTATUS(stato) == 0;
}

}  // namespace

std::uint64_t Puntatore(const TTesto& nome) {
  return reinterpret_cast<std::uintptr_t>(nome.c_str() + InizioNome(nome));
}

std::vector<sock_filter> FiltroGuasti(const std::vector<TGuasto>& guasti) {
  std::vector<std::pair<TGuasto, std::uint32_t>> regole;
  for (const TGuasto& g : guasti) {
    regole.emplace_back(
        g, SECCOMP_RET_ERRNO |
               (static_cast<std::uint32_t>(g.errore) & SECCOMP_RET_DATA));
  }
  return Filtro(regole);
}

std::optional<bool> ConGuasti(const std::vector<TGuasto>& guasti,
                              const std::function<bool()>& prova) {
  return NelFiglio([&] {
    std::vector<sock_filter> filtro = FiltroGuasti(guasti);
    const sock_fprog programma = {static_cast<unsigned short>(filtro.size()),
                                  filtro.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programma) != 0) {
      return kSenzaFiltro;
    }
    return prova() ? 0 : 1;
  });
}

std::optional<bool> ConSoste(const std::vector<TGuasto>& soste,
                             const std::function<void(long numero)>& azione,
                             const std::function<bool()>& prova, int* fatte) {
  // The child's count, where the parent can read it.
  void* comune = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (comune == MAP_FAILED) return std::nullopt;
  auto* contate = new (comune) std::atomic<int>(0);
  const std::optional<bool> esito = NelFiglio([&] {
    // The listener is made by the filter, on this thread; the thread that
    // acts waits for it on a pipe.
    int canale[2];
    if (pipe(canale) != 0) return kSenzaFiltro;
    std::thread custode([&] {
      int ascolto = -1;
      if (read(canale[0], &ascolto, sizeof ascolto) != sizeof ascolto) return;
      for (;;) {
        seccomp_notif richiesta = {};
        if (ioctl(ascolto, SECCOMP_IOCTL_NOTIF_RECV, &richiesta) != 0) return;
        azione(static_cast<long>(richiesta.data.nr));
        ++*contate;
        seccomp_notif_resp risposta = {};
        risposta.id = richiesta.id;
        risposta.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ioctl(ascolto, SECCOMP_IOCTL_NOTIF_SEND, &risposta);
      }
    });
    custode.detach();
    std::vector<std::pair<TGuasto, std::uint32_t>> regole;
    for (const TGuasto& sosta : soste) {
      regole.emplace_back(sosta, SECCOMP_RET_USER_NOTIF);
    }
    std::vector<sock_filter> filtro = Filtro(regole);
    const sock_fprog programma = {static_cast<unsigned short>(filtro.size()),
                                  filtro.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return kSenzaFiltro;
    const auto ascolto =
        static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                 SECCOMP_FILTER_FLAG_NEW_LISTENER, &programma));
    if (ascolto < 0 ||
        write(canale[1], &ascolto, sizeof ascolto) != sizeof ascolto) {
      return kSenzaFiltro;
    }
    return prova() ? 0 : 1;
  });
  *fatte = contate->load();
  munmap(comune, sizeof(std::atomic<int>));
  return esito;
}

}  // namespace tolbex
