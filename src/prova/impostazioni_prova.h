// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_PROVA_IMPOSTAZIONI_PROVA_H_
#define TOLBEX_PROVA_IMPOSTAZIONI_PROVA_H_

#include "naming/impostazioni_locali.h"

namespace tolbex {

// Settings for tests, fuzzers and benchmarks: the English names, "/" and
// ":", and the pictures dd/mm/yyyy, dddd d mmmm yyyy, hh:mm and hh:mm:ss.
TFormatSettings ImpostazioniDiProva();

}  // namespace tolbex

#endif  // TOLBEX_PROVA_IMPOSTAZIONI_PROVA_H_
