// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_FUZZ_PROPRIETA_H_
#define TOLBEX_FUZZ_PROPRIETA_H_

#include <cstdio>
#include <cstdlib>

// Stops the fuzzer, which keeps the input, when a property does not hold.
#define VERIFICA(condizione)                                                   \
  do {                                                                         \
    if (!(condizione)) {                                                       \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, \
                   #condizione);                                               \
      std::abort();                                                            \
    }                                                                          \
  } while (false)

#endif  // TOLBEX_FUZZ_PROPRIETA_H_
