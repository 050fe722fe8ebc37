// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_NASCOSTI_H_
#define TOLBEX_OS_NASCOSTI_H_

#include <cstddef>
#include <functional>

#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

// The hidden names of the tool's, which both systems take by this one rule:
// in the folder of the name a file is made for, ".tolbex-" and six letters
// and digits drawn at random, a new draw as long as the name is taken.

// Calls |crea| with new hidden names in the folder |cartella| (its path and
// its separator, or the empty text for the current folder) until it makes
// one (kFatto); a name taken (kOccupato) is drawn again, 100 times at most.
// Returns the name made, or the empty text when |crea| failed otherwise
// (kFallito) or no random numbers could be had.
TTesto CreaNascosto(const TTesto& cartella,
                    const std::function<TEsito(const TTesto& nome)>& crea);

// Fills |dati| with |quanti| random bytes from the system's own source;
// false when it has none. Each system's.
bool LeggiCasuali(unsigned char* dati, std::size_t quanti);

}  // namespace tolbex

#endif  // TOLBEX_OS_NASCOSTI_H_
