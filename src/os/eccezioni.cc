// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "os/eccezioni.h"

#include <string>

#include "os/processo.h"

namespace tolbex {

namespace {

// Turns a system error code into the message of EInOutError: one fixed phrase where access was
// denied, else the code in decimal.
std::string MessaggioIO(int codice) {
  if (CodiceAccessoNegato(codice)) return "File access denied";
  return "I/O error " + std::to_string(codice);
}

}  // namespace

EInOutError::EInOutError(int codice, std::uintptr_t indirizzo)
    : Exception("EInOutError", MessaggioIO(codice), indirizzo) {}

}  // namespace tolbex
