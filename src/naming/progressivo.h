// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_NAMING_PROGRESSIVO_H_
#define TOLBEX_NAMING_PROGRESSIVO_H_

#include <cstdint>

#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

// The next numbered name for |nome|: |nome| with "_" and a number of
// at least |cifre| hexadecimal digits inserted (InserisciSuffisso,
// TestoEsadecimale), found by probing 1, 11, 21, ... up to the first
// missing one and then counting down to the last existing one (holes
// below it are not filled). Raises EIntOverflow should the counter pass
// 2^31 - 1.
//
// The probes, and what they ask |sistema|, are TSonde's (sonde.h): the
// answer is the same whichever way it asks; only what it costs differs.
// |*sondato|, where given, tells whether the answer was found free by a
// probe (EsisteFile) just now, not read from the listing.
//
// |*salita|, where given, is told the probe on the way up (1, 11, 21, ...)
// that the search found free. A search given that of one before, above 1,
// goes on from there, as every probe below it was taken, probing only: the
// search again after another process took its answer, whose answer is the
// one a search from 1 would give (the names below are only ever added
// to), at the price of the names added since, not of the whole folder.
TTesto AggiungiProgressivo(TSistema* sistema, const TTesto& nome, int cifre,
                           bool* sondato = nullptr,
                           std::int32_t* salita = nullptr);

}  // namespace tolbex

#endif  // TOLBEX_NAMING_PROGRESSIVO_H_
