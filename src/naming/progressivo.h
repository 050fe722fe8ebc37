// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_NAMING_PROGRESSIVO_H_
#define TOLBEX_NAMING_PROGRESSIVO_H_

#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

// The first free numbered name for |nome|: |nome| with "_" and a number of
// at least |cifre| hexadecimal digits inserted (InserisciSuffisso,
// TestoEsadecimale), found by probing 1, 11, 21, ... up to the first
// missing one and then counting down to the last existing one. Raises
// EIntOverflow should the counter pass 2^31 - 1.
//
// What it asks |sistema|: EsisteFile for each probe, timed by the steady
// clock (Nanosecondi); the folder's size (DimensioneCartella); where the
// probes may be dear, how long a question to the folder's file system takes
// (InterrogaVolume, twice), and then one listing of the folder
// (ElencaCartella), its parts timed in a large folder, which answers the
// probes still to come but those of links. The answer is the same whichever
// it uses; only what it costs differs. |*sondato|, where given, tells
// whether the answer was found free by a probe (EsisteFile) just now, not
// read from the listing.
TTesto AggiungiProgressivo(TSistema* sistema, const TTesto& nome, int cifre,
                           bool* sondato = nullptr);

}  // namespace tolbex

#endif  // TOLBEX_NAMING_PROGRESSIVO_H_
