// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_NAMING_SONDE_H_
#define TOLBEX_NAMING_SONDE_H_

#include <cstdint>
#include <memory>

#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

// The step of the number search on the way up (1, 11, 21, ...): each probe
// there stands for this many entries of the folder.
inline constexpr std::int32_t kPassoSonde = 10;

class TStatoSonde;

// The probes of one number search in the folder of a name: whether its
// numbered names exist, asked one at a time by EsisteFile's rule, or, once
// what the probes cost says so, answered from one listing of the folder,
// which answers the same for every entry but links. The answers are the
// same either way; only what they cost differs.
//
// What it asks the system: EsisteFile for each probe, each timed by the
// steady clock (Nanosecondi) but the first three, so that a search among
// up to ten numbered names reads no clock; the folder's size
// (DimensioneCartella); where the probes may be dear, how long a question
// to the folder's file system takes (InterrogaVolume, twice), and then
// one listing of the folder (ElencaCartella), its first parts timed in a
// large folder.
class TSonde {
 public:
  // The probes of the numbered names of |nome|, with at least |cifre|
  // digits, in |sistema|; |nome| must outlive them. Where not |elenca|,
  // probes only, untimed.
  TSonde(TSistema* sistema, const TTesto& nome, int cifre, bool elenca = true);
  ~TSonde();
  TSonde(const TSonde&) = delete;
  TSonde& operator=(const TSonde&) = delete;

  // Whether the numbered name of |n| leads to a file (EsisteFile's rule).
  bool Esiste(std::int32_t n);

  // Whether the last number found free was found so by a probe just now,
  // not read from the listing.
  bool LiberoSondato() const;

 private:
  std::unique_ptr<TStatoSonde> stato_;
};

}  // namespace tolbex

#endif  // TOLBEX_NAMING_SONDE_H_
